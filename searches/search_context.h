// What a search proper works with: the reference tables, the data files and the record
// storage. The parts belong to whoever runs the search (the running program, the database
// tool, a test); a search holds them only while it runs. What it finds goes to the AnswerSink it
// is given with its request.
#ifndef QUORBIX_SEARCHES_SEARCH_CONTEXT_H_
#define QUORBIX_SEARCHES_SEARCH_CONTEXT_H_

namespace database {
class DataFiles;
class Tables;
struct Record;
}  // namespace database

namespace searches {

struct SearchContext {
  const database::Tables& tables;
  database::DataFiles& data;
  database::Record& record;  // the record storage: the five fields of the record last read
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_SEARCH_CONTEXT_H_
