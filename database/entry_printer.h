// The entry printer: one entry of the database as result lines. A name line, the countries of
// the first record with their years, one line for each citation of every record of the entry
// (source title, issue, pages), then the total number of pages cited.
#ifndef QUORBIX_DATABASE_ENTRY_PRINTER_H_
#define QUORBIX_DATABASE_ENTRY_PRINTER_H_

#include <string>
#include <string_view>
#include <vector>

#include "database/record_reader.h"

namespace screen {
class Output;
}  // namespace screen

namespace database {

class Tables;

// A country group (code, first year, last year: "IT7582") in words: "Italy 1975-82"; "FR8080"
// reads "France 1980"; a bare two-letter code gives the country name alone. A code without a
// country reads as itself.
std::string GroupText(const Tables& tables, std::string_view group);

// The pages one parenthesised page list "(12-15 20)" cites, added to page_count: every blank-
// separated item counts 1, a range last - first more, a shortened last page read against the
// same number of final digits of the first. "()" counts 1. Kept within 16 bits.
int CountPages(std::string_view paren, int page_count);

// Prints the entry whose first record is in *record, reading its continuation records from
// data. Returns the entry's page count. On return *record holds the entry's last record and the
// channel stands just after it. Every line goes through out (screen, printer, file); the country
// lines break where the screen cursor has passed column 55. A continuation record missing from
// the file throws Failure(62). When records is given, every record of the entry is appended to
// it, first to last.
int PrintEntry(screen::Output& out, const Tables& tables, DataChannel& data, Record& record,
               std::vector<Record>* records = nullptr);

// PrintEntry for entry after entry of one search: the room of its line is kept from one entry
// to the next, so a long scan prints without allocating.
class EntryPrinter {
 public:
  EntryPrinter(screen::Output& out, const Tables& tables);  // both must outlive the printer
  EntryPrinter(const EntryPrinter&) = delete;
  EntryPrinter& operator=(const EntryPrinter&) = delete;
  int Print(DataChannel& data, Record& record, std::vector<Record>* records = nullptr);

 private:
  screen::Output& out_;
  const Tables& tables_;
  std::vector<char> line_;  // the bytes of the line being built, its room kept
};

}  // namespace database

#endif  // QUORBIX_DATABASE_ENTRY_PRINTER_H_
