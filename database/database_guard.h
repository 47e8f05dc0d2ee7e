// What no written file may be in a database directory: the guard that the output file and the
// database tool's exports are opened with, and what makes a directory a database's.
#ifndef QUORBIX_DATABASE_DATABASE_GUARD_H_
#define QUORBIX_DATABASE_DATABASE_GUARD_H_

#include <string>
#include <string_view>

#include "platform/write_target.h"

namespace database {

class Tables;

// Adds to *guard the database in host_dir: its data files and HELP.DOC (whatever the case of
// their names, reached by any link) and the data files of the floppy disks laid out beneath
// it; and reserves the data files' names there and in every disk directory, whether a file
// has the name yet or not, so that no file is made that the program would read as data.
// Every other database too, wherever it lies and by whatever path: in a directory that holds
// a database (HoldsDatabase), the data files' names and HELP.DOC are reserved. tables must
// outlive the guard.
void GuardDatabase(const Tables& tables, const std::string& host_dir, platform::WriteGuard* guard);

// Whether a directory holds a database: HELP.DOC or a file named by a file code, in any case of
// its letters. besides: an entry's name that does not count (a file just made there). The
// directory at host_dir, as it is now: false when there is none.
bool HoldsDatabase(const Tables& tables, const platform::HeldDirectory& dir,
                   std::string_view besides = {});
bool HoldsDatabase(const Tables& tables, const std::string& host_dir);

}  // namespace database

#endif  // QUORBIX_DATABASE_DATABASE_GUARD_H_
