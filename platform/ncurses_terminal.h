// The terminal backend for a real terminal, through ncursesw. The screen model is rendered cell
// by cell: code page 437 glyphs as Unicode (line drawing from the terminal's own set when the
// locale is not UTF-8), the PC attributes as two colour pairs plus bold and blink. A terminal
// smaller than 80x25 shows only a notice until it is made big enough again.
#ifndef QUORBIX_PLATFORM_NCURSES_TERMINAL_H_
#define QUORBIX_PLATFORM_NCURSES_TERMINAL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/terminal.h"

namespace platform {

// What one result of get_wch means to the program.
struct CursesInput {
  enum class Kind {
    kKey,        // key holds it
    kIgnored,    // a character code page 437 cannot show, a mouse event, ...
    kResize,     // the terminal changed size: repaint
    kInterrupt,  // Ctrl-C, which raw mode delivers as byte 3: leave as after SIGINT
  };
  Kind kind = Kind::kIgnored;
  Key key;
};
// function_key: get_wch returned KEY_CODE_YES and code is a KEY_* value; else code is a
// character.
CursesInput MapCursesInput(bool function_key, uint32_t code);

// The curses attributes and colour pair of a PC attribute byte. With colours: background black
// is pair 1 (white on black), any other background pair 2 (black on white); a bright
// foreground adds bold, bit 7 blink. Without colours a non-black background is reverse video.
struct CursesLook {
  unsigned int attrs = 0;  // A_BOLD, A_BLINK, A_REVERSE
  short pair = 0;
  bool operator==(const CursesLook&) const = default;
};
CursesLook LookOfAttr(uint8_t attr, bool colours);

// Whether the value of NO_COLOR (nullptr when unset) asks for a screen without colours: any
// value but the empty one does. Without colours the two pairs are plain and reverse video.
bool NoColourAsked(const char* no_color);

// The notice shown instead of the screen while the terminal is too small: what is wrong, then
// on the lines below how to go on and how to leave. The program goes on by itself as soon as
// the terminal is big enough.
std::string SmallScreenNotice(int columns, int lines);
constexpr char kSmallScreenAdvice[] =
    "Make the window at least 80x25 to go on,\nor press Ctrl-C to leave.";

// What the terminal type in TERM is, from its description, before curses takes the terminal.
enum class TerminalType {
  kUnknown,   // no description (or no TERM)
  kNoCursor,  // it cannot move its cursor (TERM=dumb): the screen would reach it as one stream
  kUsable,
};
TerminalType TerminalTypeOfTerm();

// nullptr, after a message on standard error, when ncurses cannot take the terminal.
std::unique_ptr<Terminal> OpenNcursesTerminal();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_NCURSES_TERMINAL_H_
