// The name search: up to 99 names typed at the menu, or one from the command line. Each name is
// looked for in the one data file whose range holds its surname; names in the same file share
// one pass through it.
#ifndef QUORBIX_SEARCHES_NAME_SEARCH_H_
#define QUORBIX_SEARCHES_NAME_SEARCH_H_

#include "searches/name_list.h"
#include "searches/search_context.h"

namespace searches {

// How each file is read for a name: for the entries of the name, or for every person whose
// names begin with the letters (the leading-letters search).
enum class SearchKind { kByNames, kByLeadingLetters };

// From the menu: name entry into names, sorting, then the per-name loop. No names: back to the
// menu.
void RunNameSearch(const SearchContext& context, NameList& names);
// The per-name loop over slots 1 to the name count, as the command line and the leading-letters
// search start it: for each name the file lookup, the status message, the scan of the search
// kind (from the top, or resumed in the file the previous name left open), then finish search.
// A surname that sorts before the first file code returns to the menu (platform::ReturnToMenu).
void SearchNames(const SearchContext& context, const NameList& names,
                 SearchKind kind = SearchKind::kByNames);
// Sorts slots 1 to the count by surname in byte order, by exchange passes: equal surnames keep
// their order of entry.
void SortNames(NameList& names);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_NAME_SEARCH_H_
