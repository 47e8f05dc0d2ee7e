#include "quorbix_db/build_database.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "base/cp437.h"
#include "base/cp437_letters.h"
#include "base/text.h"
#include "database/record_grammar.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "platform/transliteration.h"
#include "platform/whole_file.h"
#include "quorbix_db/csv.h"
#include "quorbix_db/record_rules.h"
#include "quorbix_db/tool_error.h"

namespace dbtools {
namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 5;
constexpr std::array<std::string_view, kColumns> kColumnNames = {"surname", "next", "least",
                                                                 "countries", "sources"};

// The code point of the UTF-8 sequence at text[*i], which is advanced past it. The text has
// been checked to be UTF-8.
char32_t NextCodePoint(std::string_view text, std::size_t* i) {
  const auto b = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = b(*i);
  if (lead < 0x80) return text[(*i)++];
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length && *i + k < text.size(); ++k) code = (code << 6) | (b(*i + k) & 0x3F);
  *i += length;
  return code;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The rules of one row; the fields are already code page 437.
void CheckRow(const database::Tables& tables, const CountryRules& country_rules, const Entry& entry,
              const std::array<std::string, kColumns>& fields, const auto& fault) {
  std::vector<std::string> breaches;
  for (int c = 0; c < kColumns; ++c) {
    if (fields[c].find(database::kQuote) != std::string::npos) {
      fault(c, "a double quote cannot stand in a data file");
    }
  }
  // The sources are split between records as they need; every other field stands whole in one.
  for (int c = 0; c < kColumns - 1; ++c) {
    breaches.clear();
    CheckLength("field", fields[c], &breaches);
    for (const std::string& b : breaches) fault(c, b);
  }
  if (entry.surname.empty()) {
    fault(0, "surname is empty");
  } else if (!tables.FileLookup(entry.surname)) {
    fault(0, "surname sorts before AAA, the first file code");
  }
  breaches.clear();
  country_rules.Check(entry.countries, &breaches);
  for (const std::string& b : breaches) {
    // A table may also give the years with four digits, which the data file's rules know not.
    const bool of_the_years = b.ends_with("years are not two digits each") ||
                              b.ends_with("not whole groups of six characters");
    fault(3, of_the_years ? b + " (" + std::string(kYearForms) + ")" : b);
  }
  const ParsedSources sources = ParseSources(entry.sources, /*allow_mark=*/false);
  for (const std::string& b : sources.breaches) fault(4, b);
  for (std::size_t i = 0; i < sources.citations.size(); ++i) {
    if (sources.citations[i].text().size() + 1 > kLongestField) {
      fault(4, "citation " + std::to_string(i + 1) + " is longer than " +
                   std::to_string(kLongestField - 1) +
                   " characters, too long for a record beside the continuation mark");
    }
  }
}

// A byte of a data file stands for the character: printable, so that no field, line or file
// ends inside a name. The glyphs of the control bytes (a smiley for 1, an arrow for 26) would.
bool Printable(uint8_t byte) { return byte >= 0x20 && byte != 0x7F; }

std::string Utf8Text(char32_t code_point) {
  std::string text;
  base::AppendUtf8(code_point, &text);
  return text;
}

// A field of the table in code page 437 by the rule every edge takes (base/cp437_letters.h):
// its own byte, a letter the code page lacks in its other case (Ú as ú), and with
// reading.transliterate its nearest letters where they are known (each one noted). A character
// that stands for nothing, or for a control byte, is the field's fault, and the first fault
// ends the field.
std::string ConvertField(std::string_view utf8, const CsvReading& reading,
                         const std::function<void(const std::string&)>& fault,
                         const std::function<void(const std::string&)>& note) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, &i);
    ++count;
    const std::string where = "character " + std::to_string(count) + ", " + CodePointName(c);
    if (c < 0x20 || c == 0x7F) {
      fault(where + ", is a control character, which a data file cannot hold");
      return out;
    }
    const std::optional<base::Cp437Letters> letters = base::LettersInCp437(
        c, reading.transliterate ? &platform::TransliterateToCp437 : nullptr);
    if (letters && !std::all_of(letters->bytes.begin(), letters->bytes.end(), [](char b) {
          return Printable(static_cast<uint8_t>(b));
        })) {
      fault(where + ", is a control character, which a data file cannot hold");
      return out;
    }
    if (letters) {
      if (letters->way == base::Cp437Letters::Way::kNearest) {
        note(where + " \"" + Utf8Text(c) + "\", written as \"" +
             base::Cp437ToUtf8(letters->bytes) + "\"");
      }
      out += letters->bytes;
      continue;
    }
    const std::optional<std::string> nearest =
        reading.transliterate ? std::nullopt : platform::TransliterateToCp437(c);
    if (nearest) {
      fault(where + ", has no code page 437 character (--translit writes \"" +
            base::Cp437ToUtf8(*nearest) + "\" for \"" + Utf8Text(c) + "\")");
    } else {
      fault(where + ", has no code page 437 character");
    }
    return out;
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A text as the shell reads it back: in single quotes unless it is made of plain characters.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return IsLetter(c) || IsDigit(c) || std::string_view("_./:,=+@%-").find(c) != std::string_view::npos;
  });
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string CodePointName(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

std::string TwoDigitYears(std::string_view countries, std::vector<std::string>* faults) {
  std::string out;
  for (std::size_t at = 0; at < countries.size();) {
    std::size_t end = at;
    while (end < countries.size() && !IsDigit(countries[end])) ++end;
    const std::size_t code_length = end - at;
    while (end < countries.size() && IsDigit(countries[end])) ++end;
    const std::string_view group = countries.substr(at, end - at);
    const std::string_view years = group.substr(code_length);
    at = end;
    // Any other form is left to the country rules, which name what is wrong with it.
    if (code_length != 2 || years.size() != 8) {
      out += group;
      continue;
    }
    if (!years.starts_with("19") || years.substr(4, 2) != "19") {
      faults->push_back("country group \"" + std::string(group) +
                        "\": a year of four digits is from 1900 to 1999 (" +
                        std::string(kYearForms) + ")");
      out += group;
      continue;
    }
    out += std::string(group.substr(0, 2)) + std::string(years.substr(2, 2)) +
           std::string(years.substr(6, 2));
  }
  return out;
}

std::optional<std::string> WholeTableFault(std::string_view csv, const std::string& path) {
  if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);
  std::size_t line = 1;
  for (std::size_t i = 0; i < csv.size();) {
    std::size_t length = 0;
    if (!base::DecodeUtf8(csv.substr(i), &length)) {
      std::string converted = path;
      if (converted.size() > 4 && converted.ends_with(".csv")) converted.resize(converted.size() - 4);
      converted += "-utf8.csv";
      return path + ": not UTF-8 text (line " + std::to_string(line) +
             " first); a table in Latin-1 converts with: iconv -f LATIN1 -t UTF-8 " +
             ShellWord(path) + " > " + ShellWord(converted);
    }
    if (csv[i] == '\n') ++line;
    i += length;
  }
  const std::string_view header = csv.substr(0, csv.find_first_of("\r\n"));
  if (header.find(';') != std::string_view::npos && header.find(',') == std::string_view::npos) {
    return path + ": the fields are separated by semicolons; build reads a table separated by "
           "commas, with the header row " + std::string(kCsvHeader);
  }
  return std::nullopt;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  try {
    platform::HostWholeFiles().ReplaceOrMake(path, bytes);
  } catch (const platform::Failure& failure) {
    throw ToolError("cannot write " + path + ": " + failure.message);
  }
}

namespace {

// WriteWholeFile for the file name in a directory held.
void WriteWholeFileIn(const platform::HeldDirectory& dir, const std::string& name,
                      const std::string& bytes) {
  try {
    platform::HostWholeFiles().ReplaceOrMake(dir, name, bytes);
  } catch (const platform::Failure& failure) {
    throw ToolError("cannot write " + dir.PathOf(name) + ": " + failure.message);
  }
}

}  // namespace

bool FieldBytesFromUtf8(std::string_view utf8, std::string* out, std::size_t* position,
                        char32_t* code_point) {
  out->clear();
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, &i);
    ++count;
    const std::optional<std::string> bytes =
        c < 0x20 || c == 0x7F ? std::nullopt : platform::CharacterInCp437(c);
    // The glyphs of the control bytes (a smiley for 1, an arrow for 26) would end fields,
    // lines or the file itself.
    if (!bytes || !std::all_of(bytes->begin(), bytes->end(),
                               [](char b) { return Printable(static_cast<uint8_t>(b)); })) {
      *position = count;
      *code_point = c;
      return false;
    }
    *out += *bytes;
  }
  return true;
}

void ForEachCsvEntry(const database::Tables& tables, std::string_view csv,
                     std::vector<std::string>* faults,
                     const std::function<void(Entry&&)>& on_entry, const CsvReading& reading) {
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
  const CountryRules country_rules(tables);
  std::vector<CsvFault> csv_faults;
  bool header_seen = false;
  ForEachCsvRow(csv, &csv_faults, [&](const CsvRow& row) {
    // A row whose text is faulty is not read any further.
    const bool faulty_text = !csv_faults.empty();
    for (const CsvFault& f : csv_faults) faults->push_back(where(f.row, f.column) + ": " + f.rule);
    csv_faults.clear();
    if (!header_seen) {
      header_seen = true;
      std::string header;
      for (std::size_t c = 0; c < row.fields.size(); ++c) {
        header += (c ? "," : "") + base::ToCapitals(TrimBlanks(row.fields[c]));
      }
      if (header != base::ToCapitals(kCsvHeader)) {
        faults->push_back("row " + std::to_string(row.row) + ": the header row must be " +
                          std::string(kCsvHeader));
      }
      return;
    }
    if (faulty_text) return;
    const auto fault = [&](int column, const std::string& rule) {
      faults->push_back(where(row.row, column + 1) + ": " + rule);
    };
    if (row.fields.size() != kColumns) {
      faults->push_back(where(row.row, 0) + ": " + std::to_string(row.fields.size()) +
                        " fields, " + std::to_string(kColumns) + " expected (" +
                        std::string(kCsvHeader) + ")");
      return;
    }
    std::array<std::string, kColumns> fields;
    bool converted = true;
    for (int c = 0; c < kColumns; ++c) {
      const std::string bytes = ConvertField(
          row.fields[c], reading,
          [&](const std::string& rule) {
            fault(c, rule);
            converted = false;
          },
          [&](const std::string& what) { reading.notes->push_back(where(row.row, c + 1) + ": " + what); });
      fields[c] = std::string(TrimBlanks(bytes));
    }
    if (!converted) return;
    Entry entry;
    entry.surname = base::ToFullCapitals(fields[0]);
    entry.next_name = base::ToFullCapitals(fields[1]);
    entry.least_name = base::ToFullCapitals(fields[2]);
    std::vector<std::string> year_faults;
    entry.countries = TwoDigitYears(fields[3], &year_faults);
    for (const std::string& f : year_faults) fault(3, f);
    if (!year_faults.empty()) return;
    entry.sources = fields[4];
    const std::size_t before = faults->size();
    CheckRow(tables, country_rules, entry, fields, fault);
    if (faults->size() == before) on_entry(std::move(entry));
  });
  // Faults of the text after its last row.
  for (const CsvFault& f : csv_faults) faults->push_back(where(f.row, f.column) + ": " + f.rule);
  if (!header_seen) faults->push_back("row 1: no header row " + std::string(kCsvHeader));
}

std::vector<Entry> EntriesFromCsv(const database::Tables& tables, std::string_view csv,
                                  std::vector<std::string>* faults, const CsvReading& reading) {
  std::vector<Entry> entries;
  ForEachCsvEntry(
      tables, csv, faults, [&](Entry&& entry) { entries.push_back(std::move(entry)); }, reading);
  return entries;
}

void DatabaseBuild::Add(const Entry& entry) {
  entries_.push_back({entry.surname, EntryRecords(entry)});
}

void DatabaseBuild::Write(const std::string& dir) {
  // Every data file goes into the one directory held here, whatever dir's path reaches later.
  platform::HeldDirectory held;
  try {
    held = platform::HeldDirectory::Open(dir);
  } catch (const platform::Failure& failure) {
    throw ToolError("cannot write into " + dir + ": " + failure.message);
  }
  Write(held);
}

void DatabaseBuild::Write(const platform::HeldDirectory& held) {
  std::stable_sort(entries_.begin(), entries_.end(), [](const Written& a, const Written& b) {
    return base::CompareBytes(a.surname, b.surname) < 0;
  });
  // In surname order the files' ranges follow each other: each file is one run of entries.
  std::size_t next = 0;
  std::string bytes;
  for (int i = 0; i < database::kFileCount; ++i) {
    bytes.clear();
    while (next < entries_.size() && *tables_.FileLookup(entries_[next].surname) == i) {
      bytes += entries_[next++].records;
    }
    WriteWholeFileIn(held, tables_.FileCode(i), bytes);
  }
}

}  // namespace dbtools
