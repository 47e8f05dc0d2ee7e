/*
 * Chooses the backend by testing standard input, then output, and supplies a default interrupt
 * check based on signals alone.
 */
#include "platform/terminal.h"

#include <cstdio>

#include <unistd.h>

#include "platform/headless_terminal.h"
#include "platform/ncurses_terminal.h"
#include "platform/signals.h"

namespace platform {

// Reads no keys, so typed input stays queued.
void Terminal::CheckInterrupt(const base::ScreenModel&) { ThrowIfInterrupted(); }

std::unique_ptr<Terminal> OpenTerminal() {
  // Tested first, so with piped input the output may be redirected too.
  if (!isatty(STDIN_FILENO)) return OpenHeadlessTerminal();
  if (!isatty(STDOUT_FILENO)) {
    std::fputs("Quorbix: the keyboard is a terminal but the screen output is not; run it with "
               "both on a terminal, or with standard input from a file or pipe\n",
               stderr);
    return nullptr;
  }
  return OpenNcursesTerminal();
}

}  // namespace platform
