// Making a database from a table of people: one CSV row an entry, checked whole before anything
// is written, then sorted by surname and written into the 155 data files.
#ifndef QUORBIX_QUORBIX_DB_BUILD_DATABASE_H_
#define QUORBIX_QUORBIX_DB_BUILD_DATABASE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/held_directory.h"
#include "quorbix_db/entry_records.h"

namespace database {
class Tables;
}

namespace dbtools {

// The header row a table of people begins with.
inline constexpr std::string_view kCsvHeader = "surname,next,least,countries,sources";

// How a table is read. A letter that code page 437 lacks is written in its other case where the
// code page holds that ("Ú" as "ú"). With transliterate, a character that it lacks in both cases
// is written as its nearest letters where the C library knows them ("ø" as "o"), and each such
// character goes
// to *notes as "row R, column C (name): character N, U+00F8 "ø", written as "o"".
struct CsvReading {
  bool transliterate = false;
  std::vector<std::string>* notes = nullptr;  // REQUIRES: set when transliterate is
};

// The entries of a CSV text (UTF-8), in row order: names turned into capitals, all text turned
// into code page 437, blanks at either end of a field dropped, four-digit years written as two.
// Every fault of every row goes to *faults as "row R, column C (name): rule"; the entries are
// complete only when none was found. ForEachCsvEntry hands each entry of a row without faults
// to on_entry as it is read.
void ForEachCsvEntry(const database::Tables& tables, std::string_view csv,
                     std::vector<std::string>* faults,
                     const std::function<void(Entry&&)>& on_entry,
                     const CsvReading& reading = {});
std::vector<Entry> EntriesFromCsv(const database::Tables& tables, std::string_view csv,
                                  std::vector<std::string>* faults,
                                  const CsvReading& reading = {});

// What makes a whole table unreadable, rather than some of its rows: bytes that are not UTF-8
// (a table saved in Latin-1 or a Windows code page), or a header row separated by semicolons.
// The one line says so, with the command that converts a Latin-1 table when that is the
// likely cause; path names the table in it. nullopt for a table whose rows can be read.
std::optional<std::string> WholeTableFault(std::string_view csv, const std::string& path);

// The forms of a country group's years that a table may use, for the messages about them.
inline constexpr std::string_view kYearForms =
    "the years two digits each, SW4450, or four each from 1900 to 1999, SW19441950";

// The countries field of a table with four-digit years (1900 to 1999) written as the two
// digits a data file holds: "SW19441950" gives "SW4450"; a group of any other form stays as it
// is, for the country rules to judge. A group of four-digit years outside 1900 to 1999 goes to
// *faults, saying what is allowed.
std::string TwoDigitYears(std::string_view countries, std::vector<std::string>* faults);

// "U+00F8".
std::string CodePointName(char32_t code_point);

// Text given to the tool (UTF-8) as the code page 437 bytes a data file's field holds, by the
// rule of every edge (platform::CharacterInCp437: Ú as ú, Ø as O), as a name typed at the
// keyboard is taken. Unlike base::Utf8ToCp437, which leaves out what it cannot convert, this
// refuses: on a character that stands for nothing (or for a control byte, which would end a
// field) returns false with the character's position, counted from 1, and its code point.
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
  // Into the directory held, whatever its path reaches by now.
  void Write(const platform::HeldDirectory& dir);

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
