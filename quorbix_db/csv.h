// Tables of people as comma-separated text (RFC 4180) in UTF-8: fields separated by commas,
// rows by CR LF (a lone LF is taken as well), a field in double quotes may hold commas, line
// ends and doubled quotes. A byte order mark at the start is skipped.
#ifndef QUORBIX_QUORBIX_DB_CSV_H_
#define QUORBIX_QUORBIX_DB_CSV_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dbtools {

struct CsvRow {
  int row = 0;                      // counted from 1, the header row included
  std::vector<std::string> fields;  // UTF-8 as written, quotes removed
};

// A fault of the text itself: where it is and what is wrong.
struct CsvFault {
  int row = 0;
  int column = 0;  // the field, counted from 1
  std::string rule;
};

// Every row of the text, the header row first. Rows that hold nothing at all (an empty line)
// are left out. A quote inside an unquoted field, text after a closing quote, a quote left
// open at the end and bytes that are not UTF-8 are faults; the rows are still returned.
std::vector<CsvRow> ParseCsv(std::string_view text, std::vector<CsvFault>* faults);
// The same rows handed to on_row one at a time, none of them kept.
void ForEachCsvRow(std::string_view text, std::vector<CsvFault>* faults,
                   const std::function<void(const CsvRow&)>& on_row);

// The field as it goes into a row: in double quotes, inner quotes doubled, when it holds a
// comma, a quote, a line end or a blank at either end; as it is otherwise.
std::string CsvField(std::string_view value);

// One row of fields, ended with CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_CSV_H_
