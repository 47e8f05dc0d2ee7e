// The terminal type's own description, read before curses takes the terminal. Kept apart from
// the curses backend: <term.h> defines a macro for every capability name (lines, columns, ...).
#include "platform/ncurses_terminal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

TerminalType TerminalTypeOfTerm() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return TerminalType::kUnknown;
  char* cup = tigetstr("cup");  // cursor addressing
  const bool moves = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return moves ? TerminalType::kUsable : TerminalType::kNoCursor;
}

}  // namespace platform
