// An entry as a search found it, kept whole as a value (searches::FoundEntries gathers them
// from what a search tells its sink): for a caller that wants the entries themselves.
#ifndef QUORBIX_SEARCHES_FOUND_ENTRY_H_
#define QUORBIX_SEARCHES_FOUND_ENTRY_H_

#include <array>
#include <string>
#include <vector>

#include "database/record_reader.h"

namespace searches {

struct FoundEntry {
  // The records the search read of the entry, first to last: the whole entry where it is
  // printed or extracted (its names and countries are the first record's), the last record
  // alone where a person is listed on one line (the names are the last record's).
  std::vector<database::Record> records;
  // What it was found for: the requested name's slot (name search) or the position of the
  // first request whose years it matched (country search), from 1; 0 for the other searches.
  int request = 0;
  int pages = 0;  // the pages its citations count, as its total line shows; 0 where not printed
  // Source extraction: the citations of the first and second chosen source it holds, whole and
  // as they stand in its sources fields ("AB2/3/81()"), in field order.
  std::array<std::vector<std::string>, 2> citations;
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_FOUND_ENTRY_H_
