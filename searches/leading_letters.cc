#include "searches/leading_letters.h"

namespace searches {

// Not built yet: returns to the main menu.
void RunLeadingLettersSearch(shell::Session&) {}

}  // namespace searches
