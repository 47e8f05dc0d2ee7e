// What no written file may be in a database directory: the guard that the output file and the
// database tool's exports are opened with.
#ifndef QUORBIX_DATABASE_DATABASE_GUARD_H_
#define QUORBIX_DATABASE_DATABASE_GUARD_H_

#include <string>

#include "platform/write_target.h"

namespace database {

class Tables;

// Adds to *guard the database in host_dir: its data files and HELP.DOC (whatever the case of
// their names, reached by any link) and the data files of the floppy disks laid out beneath
// it; and reserves the data files' names there and in every disk directory, whether a file
// has the name yet or not, so that no file is made that the program would read as data.
void GuardDatabase(const Tables& tables, const std::string& host_dir, platform::WriteGuard* guard);

}  // namespace database

#endif  // QUORBIX_DATABASE_DATABASE_GUARD_H_
