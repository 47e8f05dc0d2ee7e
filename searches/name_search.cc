#include "searches/name_search.h"

namespace searches {

// Not built yet: returns to the main menu.
void RunNameSearch(shell::Session&) {}
void SearchNames(shell::Session&) {}

}  // namespace searches
