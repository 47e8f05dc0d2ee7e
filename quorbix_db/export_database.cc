#include "quorbix_db/export_database.h"

#include <vector>

#include "base/cp437.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/csv.h"
#include "quorbix_db/entry_records.h"
#include "quorbix_db/tool_error.h"

namespace dbtools {

long ExportDatabase(const database::Tables& tables, const std::string& dir, std::ostream& csv) {
  csv << kCsvHeader << "\r\n";
  DatabaseDir db(dir);
  database::Record record;
  Entry entry;
  long entries = 0;
  std::vector<std::string> fields(5);
  for (int i = 0; i < database::kFileCount; ++i) {
    const std::string& code = tables.FileCode(i);
    long number = 0;
    try {
      db.Open(code);
      int records = 0;
      while (ReadEntry(db.data(), &record, &entry, &records)) {
        number += records;
        fields[0] = base::Cp437ToUtf8(entry.surname);
        fields[1] = base::Cp437ToUtf8(entry.next_name);
        fields[2] = base::Cp437ToUtf8(entry.least_name);
        fields[3] = base::Cp437ToUtf8(entry.countries);
        fields[4] = base::Cp437ToUtf8(entry.sources);
        csv << CsvLine(fields);
        ++entries;
      }
    } catch (const platform::Failure& failure) {
      throw ToolError(code + (number > 0 ? " after record " + std::to_string(number) : "") +
                      ": " + failure.message + " (quorbix-db check tells more)");
    }
    db.data().Close();
  }
  return entries;
}

}  // namespace dbtools
