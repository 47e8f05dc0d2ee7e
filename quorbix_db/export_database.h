// A database as a table of people: one CSV row an entry (the citations of all its records
// joined), the inverse of building one, so that a database can be edited as a table.
#ifndef QUORBIX_QUORBIX_DB_EXPORT_DATABASE_H_
#define QUORBIX_QUORBIX_DB_EXPORT_DATABASE_H_

#include <ostream>
#include <string>

namespace database {
class Tables;
}

namespace dbtools {

// Writes the header row and one row per entry of the 155 data files of dir, in code order, as
// UTF-8 with CR LF. Returns the number of entries. A data file that is missing or cannot be
// read whole throws ToolError naming the file and the record.
long ExportDatabase(const database::Tables& tables, const std::string& dir, std::ostream& csv);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_EXPORT_DATABASE_H_
