/*
 * Walks the data files in the order of their codes, holds each record that can be read against the
 * record rules, and hands every finding to the caller as a line of text. CheckRecord and
 * WarnOfRecord see one record and only fill vectors; CheckDatabase keeps what spans records, such
 * as the previous surname and the open entry, and turns the collected texts into counted lines
 * that name the place. TextAfterEndMark works on the channel that the record loop has just read to
 * its end, so it must run before the file is closed. The floppy disks are compared with their
 * limits after the last file.
 */
#include "quorbix_db/check_database.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "quorbix_db/entry_records.h"
#include "quorbix_db/floppy_disks.h"
#include "quorbix_db/record_rules.h"

namespace dbtools {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The breaches of one record that need nothing but the record and the file it lies in.
void CheckRecord(const database::Tables& tables, const CountryRules& country_rules,
                 int file_index, const database::Record& record,
                 std::vector<std::string>* breaches) {
  // The order of the checks is the order of the reported lines, which the tests compare as a whole
  // list: name rules, file, countries, sources, then lengths.
  CheckName("surname", record.surname, breaches);
  CheckName("next name", record.next_name, breaches);
  CheckName("least name", record.least_name, breaches);
  // File i holds the surnames from its code up to the next file's code.
  const bool in_range =
      base::CompareBytes(record.surname, tables.FileCode(file_index)) >= 0 &&
      (file_index + 1 == database::kFileCount ||
       base::CompareBytes(record.surname, tables.FileCode(file_index + 1)) < 0);
  // A surname within the range keeps its own file index, so neither branch below reports it; the
  // lookup runs only to name the right file. In SKM, SMOLA is not below the next code SMO, so it
  // is looked up and reported as belonging in SMO.
  const std::optional<int> file = in_range ? file_index : tables.FileLookup(record.surname);
  if (!file) {
    breaches->push_back("surname " + Quoted(record.surname) + " sorts before " +
                        tables.FileCode(0) + ", the first file code");
  } else if (*file != file_index) {
    breaches->push_back("surname " + Quoted(record.surname) + " belongs in file " +
                        tables.FileCode(*file));
  }
  country_rules.Check(record.countries, breaches);
  const ParsedSources sources = ParseSources(record.sources);
  breaches->insert(breaches->end(), sources.breaches.begin(), sources.breaches.end());
  CheckLength("surname", record.surname, breaches);
  CheckLength("next name", record.next_name, breaches);
  CheckLength("least name", record.least_name, breaches);
  CheckLength("countries field", record.countries, breaches);
  CheckLength("sources field", record.sources, breaches);
}

// The warnings of one record: a name holding a small letter that has a capital.
void WarnOfRecord(const database::Record& record, std::vector<std::string>* warnings) {
  const std::pair<const char*, const std::string*> kNames[] = {
      {"surname", &record.surname},
      {"next name", &record.next_name},
      {"least name", &record.least_name},
  };
  for (const auto& [field, name] : kNames) {
    // The cast matters where char is signed: a code such as 0x81 would otherwise reach the test as
    // a negative number. Only the first such letter is taken, so a name gives at most one warning
    // however many it holds.
    const auto small = std::find_if(name->begin(), name->end(), [](char c) {
      return base::IsSmallAccented(static_cast<uint8_t>(c));
    });
    if (small == name->end()) continue;
    const char capital = static_cast<char>(base::AccentedCapital(static_cast<uint8_t>(*small)));
    warnings->push_back(std::string(field) + " " + Quoted(*name) + " holds the small letter " +
                        *small + " of the capital " + capital +
                        ": names are stored in full capitals");
  }
}

// At the end of the text: the bytes after the end mark that stops it, when any of them is not
// the end mark too (a file padded with it to its end is whole).
std::optional<uint64_t> TextAfterEndMark(database::DataChannel& data) {
  const uint64_t size = data.Size();
  uint64_t at = data.Position() + 1;  // past the end mark
  // Without an end mark the position equals the size, and the step past the mark lands one beyond
  // it; hence ">=" and not "==".
  if (at >= size) return std::nullopt;
  // Taken before the loop moves on, so the count covers everything after the mark, further end
  // marks included.
  const uint64_t unread = size - at;
  std::string block(64 * 1024, '\0');
  for (; at < size; at += block.size()) {
    const std::size_t got = data.ReadAt(at, block.data(), block.size());
    if (got == 0) break;
    // The view is cut to the bytes read, or the zeros that fill the rest of the block would pass
    // for text.
    if (std::string_view(block.data(), got).find_first_not_of(database::kEndMark) !=
        std::string_view::npos) {
      return unread;
    }
  }
  return std::nullopt;
}

}  // namespace

CheckTotals CheckDatabase(const database::Tables& tables, const std::string& dir,
                          database::DiskType disk_type,
                          const std::function<void(const std::string&)>& report) {
  CheckTotals totals;
  const CountryRules country_rules(tables);
  DatabaseDir db(dir);
  database::DataChannel& data = db.data();
  database::Record record;
  database::Record first;  // the first record of the current entry
  std::vector<std::string> breaches;
  std::vector<std::string> warnings;
  // The one place that counts a breach, so the total and the reported lines stay in step. Warnings
  // are counted apart, further down.
  const auto breach = [&](const std::string& where, const std::string& rule) {
    ++totals.breaches;
    report(where + ": " + rule);
  };
  for (int i = 0; i < database::kFileCount; ++i) {
    const std::string& code = tables.FileCode(i);
    try {
      db.Open(code);
    } catch (const platform::Failure& failure) {
      // A file that cannot be opened is one breach and is left out of totals.files; the loop goes
      // on with the next code.
      breach(code, failure.code == platform::kFileNotFound ? "data file missing"
                                                 : "cannot be read: " + failure.message);
      continue;
    }
    ++totals.files;
    // The state from here on starts afresh for each file, so neither the sort order nor an open
    // entry carries over from one file to the next.
    long number = 0;  // of the record last read, from 1
    long first_number = 0;
    bool continued = false;  // the record last read ends with "*"
    std::string previous_surname;
    bool read_to_end = true;
    while (!data.AtEnd()) {
      try {
        data.Read(&record);
      } catch (const platform::Failure& failure) {
        // The failed record has not been counted yet, hence the plus one: after one good record
        // the message names record 2.
        breach(code + " record " + std::to_string(number + 1),
               failure.code == platform::kInputPastEnd ? "the file ends inside a record"
                                             : "cannot be read: " + failure.message);
        // After a failed read the position need not be at an end mark, so the look past the mark
        // is skipped for this file.
        read_to_end = false;
        break;
      }
      ++number;
      ++totals.records;
      const std::string where = code + " record " + std::to_string(number);
      breaches.clear();
      CheckRecord(tables, country_rules, i, record, &breaches);
      // Equal surnames are in order. The comparison is with the record just before, not with the
      // highest surname so far: SMITH, SKORBA, SMITH gives one breach, at record 2.
      if (number > 1 && base::CompareBytes(record.surname, previous_surname) < 0) {
        breaches.push_back("surname " + Quoted(record.surname) + " sorts before " +
                           Quoted(previous_surname) + " of record " + std::to_string(number - 1));
      }
      previous_surname = record.surname;
      if (continued) {
        // Held against the record that opened the entry, not the one before, so a stray record in
        // the middle does not become the measure for those after it.
        if (record.surname != first.surname || record.next_name != first.next_name ||
            record.least_name != first.least_name) {
          breaches.push_back("continuation record: names differ from those of record " +
                             std::to_string(first_number) + ", where the entry begins");
        }
      } else {
        ++totals.entries;
        first = record;
        // Equal to number only on the record that opens an entry, which is how the warnings below
        // are kept to one record of each entry.
        first_number = number;
      }
      for (const std::string& b : breaches) breach(where, b);
      warnings.clear();
      if (first_number == number) WarnOfRecord(record, &warnings);  // once for each entry
      for (const std::string& w : warnings) {
        ++totals.warnings;
        report(where + ": warning: " + w);
      }
      // Set last, because the branch above needs to know how the previous record ended.
      continued = record.Continues();
    }
    if (continued) {
      breach(code + " record " + std::to_string(number),
             "the file ends after a continuation mark \"*\"");
    }
    if (read_to_end) {
      if (const std::optional<uint64_t> unread = TextAfterEndMark(data)) {
        breach(code, "byte 26 at byte " + std::to_string(data.Position() + 1) +
                         " ends the text with " + std::to_string(*unread) +
                         " bytes after it, which a name search may read");
      }
    }
    data.Close();
  }
  for (const DataDisk& disk : DataDisks(tables, db, disk_type)) {
    // The space taken counts, not the sum of the file sizes: in the test 370000 bytes take 370688.
    if (disk.allocated > disk.capacity) {
      breach("disk " + disk.name,
             std::to_string(disk.files.size()) + " files of " + std::to_string(disk.bytes) +
                 " bytes take " + std::to_string(disk.allocated) + " bytes, more than the " +
                 std::to_string(disk.capacity) + " the disk holds");
    }
    // Checked apart from the space, since even an empty file takes a directory entry; one disk can
    // break both limits.
    if (disk.files.size() > kRootEntries) {
      breach("disk " + disk.name, std::to_string(disk.files.size()) + " files, more than the " +
                                      std::to_string(kRootEntries) + " entries of its directory");
    }
  }
  return totals;
}

// Only breaches and warnings have a singular form; the tests fix "1 records, 1 entries" as it
// stands. Warnings are named only when there are some.
std::string CheckSummary(const CheckTotals& totals) {
  std::string line = std::to_string(totals.files) + " data files, " +
                     std::to_string(totals.records) + " records, " +
                     std::to_string(totals.entries) + " entries: ";
  line += totals.breaches == 0 ? "no breaches"
                               : std::to_string(totals.breaches) +
                                     (totals.breaches == 1 ? " breach" : " breaches");
  if (totals.warnings > 0) {
    line += ", " + std::to_string(totals.warnings) +
            (totals.warnings == 1 ? " warning" : " warnings");
  }
  return line;
}

}  // namespace dbtools
