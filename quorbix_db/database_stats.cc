/*
 * Gathers the figures of a database in one pass over its data files and lays them out as text.
 * GatherStats sums the file sizes first, so that progress has a total, then reads each existing
 * file entry by entry, adding to that file's counts and to the country, source and year figures
 * shared by the whole database. A read failure ends the run with an error instead of partial
 * figures. StatsReport works from the gathered figures alone and opens no file.
 */
#include "quorbix_db/database_stats.h"

#include <cstdio>

#include "database/record_reader.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "quorbix_db/entry_records.h"
#include "quorbix_db/record_rules.h"
#include "quorbix_db/tool_error.h"

namespace dbtools {
namespace {

using database::kGroupLength;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Cuts the countries into groups of fixed length: two characters of country code, then two digits
// for the first year and two for the last, both counted from 1900. A group that starts XX8599 adds
// one to XX and stretches the years to take in 1985 to 1999. Characters left over at the end that
// make no whole group are ignored.
void CountCountries(std::string_view countries, DatabaseStats* stats) {
  for (std::size_t at = 0; at + kGroupLength <= countries.size(); at += kGroupLength) {
    const std::string_view group = countries.substr(at, kGroupLength);
    ++stats->countries[std::string(group.substr(0, 2))];
    // A group without four digits here still counts for its country but leaves the years alone.
    if (!IsDigit(group[2]) || !IsDigit(group[3]) || !IsDigit(group[4]) || !IsDigit(group[5])) {
      continue;
    }
    const int first = 1900 + (group[2] - '0') * 10 + (group[3] - '0');
    const int last = 1900 + (group[4] - '0') * 10 + (group[5] - '0');
    // A negative first_year means that no years have been seen yet, so the first group with digits
    // sets it.
    if (stats->first_year < 0 || first < stats->first_year) stats->first_year = first;
    if (last > stats->last_year) stats->last_year = last;
  }
}

// The column widths match the heading line in StatsReport; change them together.
std::string Row(const std::string& label, long entries, long records, std::uintmax_t bytes) {
  char line[96];
  std::snprintf(line, sizeof line, "%-5s %9ld %9ld %11ju\n", label.c_str(), entries, records,
                bytes);
  return line;
}

}  // namespace

DatabaseStats GatherStats(const database::Tables& tables, const std::string& dir,
                          const std::function<void(std::uintmax_t, std::uintmax_t)>& progress) {
  DatabaseStats stats;
  DatabaseDir db(dir);
  std::uintmax_t total = 0;
  for (int i = 0; i < database::kFileCount; ++i) total += db.FileBytes(tables.FileCode(i));
  std::uintmax_t done = 0;
  database::Record record;
  Entry entry;
  for (int i = 0; i < database::kFileCount; ++i) {
    const std::string& code = tables.FileCode(i);
    progress(done, total);
    if (!db.Exists(code)) continue;
    FileStats file;
    file.code = code;
    file.bytes = db.FileBytes(code);
    try {
      db.Open(code);
      int records = 0;
      while (ReadEntry(db.data(), &record, &entry, &records)) {
        ++file.entries;
        file.records += records;
        CountCountries(entry.countries, &stats);
        for (const database::Citation& c : ParseSources(entry.sources).citations) {
          ++stats.sources[std::string(c.source_code())];
        }
      }
    } catch (const platform::Failure& failure) {
      // file.records holds the records of the entries read before the failure, which tells the
      // user how far the reading got.
      throw ToolError(code + " after record " + std::to_string(file.records) + ": " +
                      failure.message + " (quorbix-db check tells more)");
    }
    db.data().Close();
    done += file.bytes;
    stats.files.push_back(file);
  }
  progress(total, total);
  return stats;
}

std::string StatsReport(const DatabaseStats& stats) {
  std::string out = "file    entries   records       bytes\n";
  long entries = 0;
  long records = 0;
  std::uintmax_t bytes = 0;
  std::size_t empty = 0;
  for (const FileStats& f : stats.files) {
    // A database of a few people has mostly empty files: only those that hold records are
    // listed, the others counted.
    if (f.records > 0) {
      out += Row(f.code, f.entries, f.records, f.bytes);
    } else {
      ++empty;
    }
    // The totals take in the unlisted files too, so the bytes under "all" can exceed the sum of
    // the lines shown.
    entries += f.entries;
    records += f.records;
    bytes += f.bytes;
  }
  out += Row("all", entries, records, bytes);
  long groups = 0;
  for (const auto& [code, count] : stats.countries) groups += count;
  long citations = 0;
  for (const auto& [code, count] : stats.sources) citations += count;
  out += "data files: " + std::to_string(stats.files.size()) +
         (empty == 0 ? std::string()
                     : ", " + std::to_string(empty) + " of them without records (not listed)") +
         "\n";
  out += "countries cited: " + std::to_string(stats.countries.size()) + " in " +
         std::to_string(groups) + " country groups\n";
  out += "sources cited: " + std::to_string(stats.sources.size()) + " in " +
         std::to_string(citations) + " citations\n";
  out += "years covered: " +
         (stats.first_year < 0 ? std::string("none")
                               : std::to_string(stats.first_year) + "-" +
                                     std::to_string(stats.last_year)) +
         "\n";
  return out;
}

}  // namespace dbtools
