// Figures of a database: entries, records and bytes of every data file, the countries and
// sources its entries cite, and the years its country groups cover.
#ifndef QUORBIX_QUORBIX_DB_DATABASE_STATS_H_
#define QUORBIX_QUORBIX_DB_DATABASE_STATS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace database {
class Tables;
}

namespace dbtools {

struct FileStats {
  std::string code;
  long entries = 0;
  long records = 0;
  std::uintmax_t bytes = 0;
};

struct DatabaseStats {
  std::vector<FileStats> files;  // the data files found, in code order
  std::map<std::string, long> countries;  // country code: groups that carry it
  std::map<std::string, long> sources;    // source code: citations of it
  int first_year = -1;                    // 1900 + the lowest first year; -1 without groups
  int last_year = -1;
};

// Reads every data file of dir. progress(done, total) is called before each file and at the
// end, done and total in bytes. A file that cannot be read whole throws ToolError.
DatabaseStats GatherStats(const database::Tables& tables, const std::string& dir,
                          const std::function<void(std::uintmax_t, std::uintmax_t)>& progress);

// The figures as lines of text: a table of the files that hold records and of them all, then
// the totals, with the count of the files that hold none.
std::string StatsReport(const DatabaseStats& stats);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_DATABASE_STATS_H_
