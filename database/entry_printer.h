// The entry printer: one entry of the database as result lines, handed to whoever asked for
// them. A name line, the countries of the first record with their years, one line for each
// citation of every record of the entry (source title, issue, pages), then the total number of
// pages cited.
#ifndef QUORBIX_DATABASE_ENTRY_PRINTER_H_
#define QUORBIX_DATABASE_ENTRY_PRINTER_H_

#include <string>
#include <string_view>
#include <vector>

#include "database/record_reader.h"

namespace database {

class Tables;

// Whoever asked for an entry's lines: told each record of the entry as it is read and each
// result line as it is made, in order.
class EntryLines {
 public:
  virtual ~EntryLines() = default;
  // A record of the entry, first to last, before the lines made of it (the name and country
  // lines after the first, the citation lines after each).
  virtual void EntryRecord(const Record& record) = 0;
  // A result line, without its line end. It may hold any byte of the record it was made of.
  virtual void EntryLine(std::string_view line) = 0;
};

// A country group (code, first year, last year: "IT7582") in words: "Italy 1975-82"; "FR8080"
// reads "France 1980"; a bare two-letter code gives the country name alone. A code without a
// country reads as itself.
std::string GroupText(const Tables& tables, std::string_view group);

// The pages one parenthesised page list "(12-15 20)" cites, added to page_count: every blank-
// separated item counts 1, a range last - first more, a shortened last page read against the
// same number of final digits of the first. "()" counts 1. Kept within 16 bits.
int CountPages(std::string_view paren, int page_count);

// Prints entry after entry of one search: the room of its line is kept from one entry to the
// next, so a long scan prints without allocating.
class EntryPrinter {
 public:
  explicit EntryPrinter(const Tables& tables);  // tables must outlive the printer
  EntryPrinter(const EntryPrinter&) = delete;
  EntryPrinter& operator=(const EntryPrinter&) = delete;

  // Prints the entry whose first record is in *record, reading its continuation records from
  // data, and hands its records and lines to *to. Returns the entry's page count. On return
  // *record holds the entry's last record and the channel stands just after it. A continuation
  // record missing from the file throws Failure(62).
  //
  // The country groups follow one another on a line until the line has passed column 55, as
  // the screen shows it: the printer counts the columns its lines would take on the screen
  // (from column 1 after each line end, the row of 80 columns wrapping, bytes 10 and 13 ending
  // a screen row, byte 0 taking no column), so the lines break where the screen's did.
  int Print(DataChannel& data, Record& record, EntryLines& to);

 private:
  const Tables& tables_;
  std::vector<char> line_;  // the bytes of the line being built, its room kept
  std::vector<char> rest_;  // the second half of a citation line split in two
};

}  // namespace database

#endif  // QUORBIX_DATABASE_ENTRY_PRINTER_H_
