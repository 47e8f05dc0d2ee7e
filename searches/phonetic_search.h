// The phonetic search: every person whose surname begins with the typed spelling's first
// character and has its phonetic code, one short screen line each, read from every data file
// that can hold surnames of that first character.
#ifndef QUORBIX_SEARCHES_PHONETIC_SEARCH_H_
#define QUORBIX_SEARCHES_PHONETIC_SEARCH_H_

#include "searches/search_context.h"

namespace searches {

// A spelling of fewer than 3 characters, or one whose first character sorts before "A",
// returns to the menu without a message. A key during the scan brings the abort question.
void RunPhoneticSearch(const SearchContext& context);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_PHONETIC_SEARCH_H_
