/*
 * Turns a whole entry into data file records and back, and reaches the files of a database
 * directory through a mapped drive. EntryRecords cuts the citations into runs that fit one field
 * and sends each through FieldText and RecordLine. ReadEntry goes the other way on a channel that
 * DatabaseDir::Open has opened, joining records until one has no continuation mark.
 */
#include "quorbix_db/entry_records.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "database/record_grammar.h"
#include "platform/errors.h"
#include "quorbix_db/record_rules.h"

namespace dbtools {
namespace {

constexpr char kDrive = 'Q';  // the database directory, as a drive of the file layer

std::string EntryRecordLine(const Entry& entry, std::string_view countries,
                            std::string_view sources) {
  return RecordLine(FieldText(entry.surname), FieldText(entry.next_name),
                    FieldText(entry.least_name), FieldText(countries), FieldText(sources));
}

}  // namespace

std::string FieldText(std::string_view value) {
  // Quotes go around the value without escaping any inside it, which is why EntryRecords requires
  // fields free of them.
  if (value.find(database::kFieldSeparator) == std::string_view::npos) return std::string(value);
  return database::kQuote + std::string(value) + database::kQuote;
}

std::string RecordLine(std::string_view surname, std::string_view next_name,
                       std::string_view least_name, std::string_view countries,
                       std::string_view sources) {
  std::string line;
  // The 6 are four separators and the two characters of the line end.
  line.reserve(surname.size() + next_name.size() + least_name.size() + countries.size() +
               sources.size() + 6);
  line += surname;
  line += database::kFieldSeparator;
  line += next_name;
  line += database::kFieldSeparator;
  line += least_name;
  line += database::kFieldSeparator;
  line += countries;
  line += database::kFieldSeparator;
  line += sources;
  line += database::kLineEnd;
  line += database::kLineFeed;
  return line;
}

std::string EntryRecords(const Entry& entry) {
  const ParsedSources parsed = ParseSources(entry.sources, /*allow_mark=*/false);
  std::string out;
  std::string_view countries = entry.countries;
  std::size_t next = 0;  // the first citation not yet written
  const std::vector<database::Citation>& citations = parsed.citations;
  std::size_t remaining = entry.sources.size();
  // With a limit of 255 and 300 characters in citations of 10, the first record takes 25 of them
  // (250 and the mark) and the last record the other 50. A rest of exactly 255 is not split, as
  // the last record needs no mark.
  while (remaining > kLongestField && next < citations.size()) {
    // As many citations as fit beside the continuation mark; at least one.
    std::string sources;
    do {
      sources += citations[next].text();
      ++next;
    } while (next < citations.size() &&
             sources.size() + citations[next].text().size() + 1 <= kLongestField);
    remaining -= sources.size();
    sources += kContinuationMark;
    out += EntryRecordLine(entry, countries, sources);
    countries = {};
  }
  std::string last;
  for (; next < citations.size(); ++next) last += citations[next].text();
  // Runs for an entry without citations too, so an entry gives at least one record.
  out += EntryRecordLine(entry, countries, last);
  return out;
}

DatabaseDir::DatabaseDir(const std::string& dir) : files_([&] {
  platform::DriveMap drives;
  drives.Map(kDrive, dir);
  return drives;
}()) {}

void DatabaseDir::Open(const std::string& file_code) {
  // The letter becomes a string first, since a char plus a literal would be pointer arithmetic.
  data_.Open(files_, std::string(1, kDrive) + ":" + file_code);
}

bool DatabaseDir::Exists(const std::string& file_code) const {
  return files_.Exists(std::string(1, kDrive) + ":" + file_code);
}

std::string DatabaseDir::HostPath(const std::string& file_code) const {
  return files_.Resolve(std::string(1, kDrive) + ":" + file_code);
}

std::uintmax_t DatabaseDir::FileBytes(const std::string& file_code) const {
  // HostPath throws for a missing file and file_size reports through ec; both give 0, the same as
  // an empty file.
  try {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(HostPath(file_code), ec);
    return ec ? 0 : size;
  } catch (const platform::Failure&) {
    return 0;
  }
}

bool ReadEntry(database::DataChannel& data, database::Record* record, Entry* entry,
               int* records) {
  if (data.AtEnd()) return false;
  data.Read(record);
  *records = 1;
  entry->surname = record->surname;
  entry->next_name = record->next_name;
  entry->least_name = record->least_name;
  entry->countries = record->countries;
  entry->sources = record->sources;
  while (record->Continues()) {
    // The mark is the last character joined so far and must go before the next citations are
    // added. The names and countries of continuation records are not looked at.
    entry->sources.pop_back();
    if (data.AtEnd()) throw platform::Failure(platform::kInputPastEnd);
    data.Read(record);
    ++*records;
    entry->sources += record->sources;
  }
  return true;
}

}  // namespace dbtools
