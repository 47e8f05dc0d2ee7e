// The name search: up to 99 names typed at the menu, or one from the command line. Each name is
// looked for in the one data file whose range holds its surname; names in the same file share
// one pass through it.
#ifndef QUORBIX_SEARCHES_NAME_SEARCH_H_
#define QUORBIX_SEARCHES_NAME_SEARCH_H_

namespace shell {
struct Session;
}

namespace searches {

struct NameList;

// From the menu: name entry, sorting, then the per-name loop. No names: back to the menu.
void RunNameSearch(shell::Session& session);
// The per-name loop over slots 1 to the name count, as the command line and the leading-letters
// search start it: for each name the file lookup, the status message, the scan of the search
// kind (from the top, or resumed in the file the previous name left open), then finish search.
// A surname that sorts before the first file code returns to the menu (platform::ReturnToMenu).
void SearchNames(shell::Session& session);
// Sorts slots 1 to the count by surname in byte order, by exchange passes: equal surnames keep
// their order of entry.
void SortNames(NameList& names);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_NAME_SEARCH_H_
