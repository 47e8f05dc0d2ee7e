#include "shell/reconfigure.h"

#include "shell/session.h"

namespace shell {

// Not built yet: returns to the main menu.
void Reconfigure(Session&) {}

}  // namespace shell
