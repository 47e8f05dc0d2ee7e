// The check of a database directory: every data file read with the program's reader, every
// record held against the record rules and the sort order, every entry against the rules of
// continuation records; optionally the floppy data disks against their capacity.
#ifndef QUORBIX_QUORBIX_DB_CHECK_DATABASE_H_
#define QUORBIX_QUORBIX_DB_CHECK_DATABASE_H_

#include <functional>
#include <string>

#include "database/disk_volumes.h"

namespace database {
class Tables;
}

namespace dbtools {

struct CheckTotals {
  int files = 0;  // data files found
  long records = 0;
  long entries = 0;
  long breaches = 0;
};

// Reads the 155 data files of dir in code order, one record at a time, and hands each breach to
// report as it is found, as "AAA record 12: rule" (code page 437 text). A floppy disk_type also
// holds the data disks of that floppy set against their capacity; the hard disk does not.
CheckTotals CheckDatabase(const database::Tables& tables, const std::string& dir,
                          database::DiskType disk_type,
                          const std::function<void(const std::string&)>& report);

// The one-line summary of a check.
std::string CheckSummary(const CheckTotals& totals);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_CHECK_DATABASE_H_
