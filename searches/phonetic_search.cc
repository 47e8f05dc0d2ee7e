#include "searches/phonetic_search.h"

namespace searches {

// Not built yet: returns to the main menu.
void RunPhoneticSearch(shell::Session&) {}

}  // namespace searches
