#include "searches/source_extraction.h"

namespace searches {

// Not built yet: returns to the main menu.
void RunSourceExtraction(shell::Session&) {}

}  // namespace searches
