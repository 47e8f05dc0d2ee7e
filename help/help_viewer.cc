#include "help/help_viewer.h"

namespace help {

// Not built yet: returns to the main menu.
void RunHelp(shell::Session&) {}

}  // namespace help
