#include "quorbix_db/build_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "base/cp437.h"
#include "base/text.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "platform/whole_file.h"
#include "quorbix_db/csv.h"
#include "quorbix_db/record_grammar.h"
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

std::string CodePointName(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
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
    if (fields[c].find('"') != std::string::npos) {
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
  for (const std::string& b : breaches) fault(3, b);
  const ParsedSources sources = ParseSources(entry.sources, /*allow_mark=*/false);
  for (const std::string& b : sources.breaches) fault(4, b);
  for (std::size_t i = 0; i < sources.citations.size(); ++i) {
    if (sources.citations[i].text.size() + 1 > kLongestField) {
      fault(4, "citation " + std::to_string(i + 1) + " is longer than " +
                   std::to_string(kLongestField - 1) +
                   " characters, too long for a record beside the continuation mark");
    }
  }
}

}  // namespace

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  // A file there keeps its mode, owner and group; a new one gets the umask's mode.
  platform::FileOwnership ownership{geteuid(), getegid(), 0666};
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    ownership = {st.st_uid, st.st_gid, st.st_mode};
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    ownership.mode &= ~mask;
  }
  try {
    platform::ReplaceFile(path, bytes, ownership);
  } catch (const platform::Failure& failure) {
    throw ToolError("cannot write " + path + ": " + failure.message);
  }
}

bool FieldBytesFromUtf8(std::string_view utf8, std::string* out, std::size_t* position,
                        char32_t* code_point) {
  out->clear();
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, &i);
    ++count;
    const std::optional<uint8_t> byte = base::UnicodeToCp437(c);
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

void ForEachCsvEntry(const database::Tables& tables, std::string_view csv,
                     std::vector<std::string>* faults,
                     const std::function<void(Entry&&)>& on_entry) {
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
      std::size_t position = 0;
      char32_t code_point = 0;
      std::string bytes;
      if (!FieldBytesFromUtf8(row.fields[c], &bytes, &position, &code_point)) {
        const std::optional<uint8_t> byte = base::UnicodeToCp437(code_point);
        fault(c, "character " + std::to_string(position) + ", " + CodePointName(code_point) +
                     (byte || code_point < 0x20 || code_point == 0x7F
                          ? ", is a control character, which a data file cannot hold"
                          : ", has no code page 437 character"));
        converted = false;
        continue;
      }
      fields[c] = std::string(TrimBlanks(bytes));
    }
    if (!converted) return;
    Entry entry;
    entry.surname = base::ToCapitals(fields[0]);
    entry.next_name = base::ToCapitals(fields[1]);
    entry.least_name = base::ToCapitals(fields[2]);
    entry.countries = fields[3];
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
                                  std::vector<std::string>* faults) {
  std::vector<Entry> entries;
  ForEachCsvEntry(tables, csv, faults, [&](Entry&& entry) { entries.push_back(std::move(entry)); });
  return entries;
}

void DatabaseBuild::Add(const Entry& entry) {
  entries_.push_back({entry.surname, EntryRecords(entry)});
}

void DatabaseBuild::Write(const std::string& dir) {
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
    WriteWholeFile((fs::path(dir) / tables_.FileCode(i)).string(), bytes);
  }
}

}  // namespace dbtools
