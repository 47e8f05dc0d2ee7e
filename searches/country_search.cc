#include "searches/country_search.h"

namespace searches {

// Not built yet: returns to the main menu.
void RunCountrySearch(shell::Session&) {}

}  // namespace searches
