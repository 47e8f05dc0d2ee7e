// The name search: up to 99 names typed at the menu, or one from the command line.
#ifndef QUORBIX_SEARCHES_NAME_SEARCH_H_
#define QUORBIX_SEARCHES_NAME_SEARCH_H_

namespace shell {
struct Session;
}

namespace searches {

// From the menu: name entry, sorting, then the per-name loop.
void RunNameSearch(shell::Session& session);
// The per-name loop over slots 1 to the name count, as the command line starts it.
void SearchNames(shell::Session& session);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_NAME_SEARCH_H_
