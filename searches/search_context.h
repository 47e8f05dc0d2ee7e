// What a search works with: the reference tables, the data files, the record storage, the
// result output, the status line and the console. The parts belong to the running program;
// a search holds them only while it runs.
#ifndef QUORBIX_SEARCHES_SEARCH_CONTEXT_H_
#define QUORBIX_SEARCHES_SEARCH_CONTEXT_H_

namespace database {
class DataFiles;
class Tables;
struct Record;
}  // namespace database

namespace screen {
class Console;
class Output;
class StatusLine;
}  // namespace screen

namespace searches {

struct SearchContext {
  const database::Tables& tables;
  database::DataFiles& data;
  database::Record& record;  // the record storage: the five fields of the record last read
  screen::Output& output;
  screen::StatusLine& status;
  screen::Console& console;
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_SEARCH_CONTEXT_H_
