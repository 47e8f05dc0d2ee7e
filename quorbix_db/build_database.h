// Making a database from a table of people: one CSV row an entry, checked whole before anything
// is written, then sorted by surname and written into the 155 data files.
#ifndef QUORBIX_QUORBIX_DB_BUILD_DATABASE_H_
#define QUORBIX_QUORBIX_DB_BUILD_DATABASE_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quorbix_db/entry_records.h"

namespace database {
class Tables;
}

namespace dbtools {

// The header row a table of people begins with.
inline constexpr std::string_view kCsvHeader = "surname,next,least,countries,sources";

// The entries of a CSV text (UTF-8), in row order: names turned into capitals, all text turned
// into code page 437, blanks at either end of a field dropped. Every fault of every row goes to
// *faults as "row R, column C (name): rule"; the entries are complete only when none was found.
// ForEachCsvEntry hands each entry of a row without faults to on_entry as it is read.
void ForEachCsvEntry(const database::Tables& tables, std::string_view csv,
                     std::vector<std::string>* faults,
                     const std::function<void(Entry&&)>& on_entry);
std::vector<Entry> EntriesFromCsv(const database::Tables& tables, std::string_view csv,
                                  std::vector<std::string>* faults);

// UTF-8 text as the code page 437 bytes of a data file's field. Unlike base::Utf8ToCp437, which
// takes typed text and leaves out what it cannot convert, this refuses: on a character without
// a byte (or one that would stand for a control byte in a data file) returns false with the
// character's position, counted from 1, and its code point.
bool FieldBytesFromUtf8(std::string_view utf8, std::string* out, std::size_t* position,
                        char32_t* code_point);

// Writes bytes into the file at path in one step through the host layer's replacement
// (platform/whole_file.h): an existing file keeps its mode, owner and group, and a failure
// leaves the old file and nothing beside it. Throws ToolError on a failure.
void WriteWholeFile(const std::string& path, const std::string& bytes);

// A database being built: each entry kept as its surname and the bytes of its records, then
// sorted by surname in byte order (equal surnames keep their order) and written into the 155
// data files, every one of them written, an empty one for a range without entries.
class DatabaseBuild {
 public:
  explicit DatabaseBuild(const database::Tables& tables) : tables_(tables) {}
  // REQUIRES: the entry keeps the rules EntriesFromCsv checks.
  void Add(const Entry& entry);
  std::size_t size() const { return entries_.size(); }
  // Into dir, which must exist. Throws ToolError when a file cannot be written.
  void Write(const std::string& dir);

 private:
  struct Written {
    std::string surname;
    std::string records;
  };
  const database::Tables& tables_;
  std::vector<Written> entries_;
};

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_BUILD_DATABASE_H_
