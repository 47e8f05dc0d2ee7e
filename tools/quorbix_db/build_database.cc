/*
 * Turns CSV text into entries, and entries into the data files of a database. EntriesFromCsv
 * parses the rows, converts the fields to code page 437 and checks them, collecting faults as text
 * instead of stopping at the first. A row with the wrong number of fields or an unusable character
 * gives no entry, but one that breaks another rule is returned along with its faults.
 * WriteDatabase does not repeat the checks, so it should be given entries only when no fault was
 * reported. It sorts them, gathers each file's records in memory and writes the files through
 * WriteWholeFile.
 */
#include "tools/quorbix_db/build_database.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "database/tables.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "tools/quorbix_db/csv.h"
#include "tools/quorbix_db/record_grammar.h"

namespace dbtools {
namespace {

namespace fs = std::filesystem;

// CheckRow and EntriesFromCsv use the column indexes 0 to 4 directly, so a change of the columns
// must be carried through both.
constexpr int kColumns = 5;
constexpr std::array<std::string_view, kColumns> kColumnNames = {"surname", "next", "least",
                                                                 "countries", "sources"};

// The code point of the UTF-8 sequence at text[*i], which is advanced past it. The text has
// been checked to be UTF-8.
char32_t NextCodePoint(std::string_view text, std::size_t* i) {
  // char may be signed, and then a byte such as 0xC3 would be negative and pass for ASCII below.
  const auto b = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = b(*i);
  if (lead < 0x80) return text[(*i)++];
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The mask strips the length bits from the lead byte; each following byte adds six bits. For C3
  // A9, 0xC3 & 0x1F is 3, and 3 shifted by six with 0x29 added is 0xE9.
  char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length && *i + k < text.size(); ++k) code = (code << 6) | (b(*i + k) & 0x3F);
  *i += length;
  return code;
}

std::string CodePointName(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

// Strips spaces but not tabs. The result points into the caller's text, and text of nothing but
// spaces becomes empty.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The rules of one row; the fields are already code page 437.
void CheckRow(const database::Tables& tables, const Entry& entry,
              const std::array<std::string, kColumns>& fields, const auto& fault) {
  std::vector<std::string> breaches;
  for (int c = 0; c < kColumns; ++c) {
    if (fields[c].find('"') != std::string::npos) {
      fault(c, "a double quote cannot stand in a data file");
    }
  }
  // The sources are split between records as they need; every other field stands whole in one.
  for (int c = 0; c < kColumns - 1; ++c) {
    // The vector is reused, so without this a breach of one column would be reported again under
    // the next.
    breaches.clear();
    CheckLength("field", fields[c], &breaches);
    for (const std::string& b : breaches) fault(c, b);
  }
  // Testing for empty first gives a missing surname one clear fault and keeps it from the file
  // lookup.
  if (entry.surname.empty()) {
    fault(0, "surname is empty");
  } else if (!tables.FileLookup(entry.surname)) {
    fault(0, "surname sorts before AAA, the first file code");
  }
  breaches.clear();
  CheckCountries(tables, entry.countries, &breaches);
  for (const std::string& b : breaches) fault(3, b);
  const ParsedSources sources = ParseSources(entry.sources, /*allow_mark=*/false);
  for (const std::string& b : sources.breaches) fault(4, b);
  for (std::size_t i = 0; i < sources.citations.size(); ++i) {
    // The added 1 is the room for the continuation mark, so the longest citation accepted has
    // kLongestField - 1 characters.
    if (sources.citations[i].text.size() + 1 > kLongestField) {
      fault(4, "citation " + std::to_string(i + 1) + " is longer than " +
                   std::to_string(kLongestField - 1) +
                   " characters, too long for a record beside the continuation mark");
    }
  }
}

}  // namespace

// Writes beside the target and then renames, so a failed write throws before the old file is
// touched.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp";
  {
    // Binary mode keeps the CR LF line ends as they are on every platform.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write also shows here, because the stream keeps its error state.
    if (!out.flush()) throw std::runtime_error("cannot write " + tmp);
  }
  fs::rename(tmp, path);
}

// Stops at the first character that cannot be stored. The position counts characters from 1, not
// bytes: in "éé€" the euro sign is number 3. On success position and code_point are left unset.
bool Utf8ToCp437(std::string_view utf8, std::string* out, std::size_t* position,
                 char32_t* code_point) {
  out->clear();
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, &i);
    ++count;
    const std::optional<uint8_t> byte = platform::UnicodeToCp437(c);
    // The glyphs of the control bytes (a smiley for 1, an arrow for 26) would end fields,
    // lines or the file itself.
    if (!byte || *byte < 0x20 || *byte == 0x7F) {
      *position = count;
      *code_point = c;
      return false;
    }
    out->push_back(static_cast<char>(*byte));
  }
  return true;
}

std::vector<Entry> EntriesFromCsv(const database::Tables& tables, std::string_view csv,
                                  std::vector<std::string>* faults) {
  std::vector<CsvFault> csv_faults;
  const std::vector<CsvRow> rows = ParseCsv(csv, &csv_faults);
  // Columns count from 1 here; 0 means the whole row, and one beyond the fifth is given by number
  // without a name.
  const auto where = [](int row, int column) {
    std::string text = "row " + std::to_string(row);
    if (column >= 1 && column <= kColumns) {
      text += ", column " + std::to_string(column) + " (" +
              std::string(kColumnNames[column - 1]) + ")";
    } else if (column > kColumns) {
      text += ", column " + std::to_string(column);
    }
    return text;
  };
  for (const CsvFault& f : csv_faults) faults->push_back(where(f.row, f.column) + ": " + f.rule);

  std::vector<Entry> entries;
  if (rows.empty()) {
    faults->push_back("row 1: no header row " + std::string(kCsvHeader));
    return entries;
  }
  std::string header;
  for (std::size_t c = 0; c < rows[0].fields.size(); ++c) {
    header += (c ? "," : "") + platform::ToCapitals(TrimBlanks(rows[0].fields[c]));
  }
  // A wrong header is reported, yet the rows below are still read in the expected order, so their
  // faults appear in the same run.
  if (header != platform::ToCapitals(kCsvHeader)) {
    faults->push_back("row " + std::to_string(rows[0].row) + ": the header row must be " +
                      std::string(kCsvHeader));
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const auto fault = [&](int column, const std::string& rule) {
      faults->push_back(where(row.row, column + 1) + ": " + rule);
    };
    if (row.fields.size() != kColumns) {
      faults->push_back(where(row.row, 0) + ": " + std::to_string(row.fields.size()) +
                        " fields, " + std::to_string(kColumns) + " expected (" +
                        std::string(kCsvHeader) + ")");
      continue;
    }
    std::array<std::string, kColumns> fields;
    // A bad field does not end the loop, so one pass reports the unusable characters of all five
    // columns.
    bool converted = true;
    for (int c = 0; c < kColumns; ++c) {
      std::size_t position = 0;
      char32_t code_point = 0;
      std::string bytes;
      if (!Utf8ToCp437(row.fields[c], &bytes, &position, &code_point)) {
        // Looking the character up again separates the two causes: a smiley has a byte, but a
        // control one, while a euro sign has none.
        const std::optional<uint8_t> byte = platform::UnicodeToCp437(code_point);
        fault(c, "character " + std::to_string(position) + ", " + CodePointName(code_point) +
                     (byte || code_point < 0x20 || code_point == 0x7F
                          ? ", is a control character, which a data file cannot hold"
                          : ", has no code page 437 character"));
        converted = false;
        continue;
      }
      fields[c] = std::string(TrimBlanks(bytes));
    }
    if (!converted) continue;
    Entry entry;
    // Capitals come before CheckRow, so the file lookup sees the surname as it will be stored.
    entry.surname = platform::ToCapitals(fields[0]);
    entry.next_name = platform::ToCapitals(fields[1]);
    entry.least_name = platform::ToCapitals(fields[2]);
    entry.countries = fields[3];
    entry.sources = fields[4];
    CheckRow(tables, entry, fields, fault);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void WriteDatabase(const database::Tables& tables, std::vector<Entry> entries,
                   const std::string& dir) {
  // A stable sort keeps entries of the same surname in their input order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return platform::CompareBytes(a.surname, b.surname) < 0;
  });
  std::array<std::string, database::kFileCount> files;
  for (const Entry& entry : entries) {
    // The lookup result is used unchecked, which relies on CheckRow having refused surnames
    // without a file.
    files[*tables.FileLookup(entry.surname)] += EntryRecords(entry);
  }
  // Files without entries are written too, as empty files. An exception midway leaves the earlier
  // files already replaced.
  for (int i = 0; i < database::kFileCount; ++i) {
    WriteWholeFile((fs::path(dir) / tables.FileCode(i)).string(), files[i]);
  }
}

}  // namespace dbtools
