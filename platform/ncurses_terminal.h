// The terminal backend for a real terminal, through ncursesw. The screen model is rendered cell
// by cell: code page 437 glyphs as Unicode (line drawing from the terminal's own set when the
// locale is not UTF-8), the PC attributes as two colour pairs plus bold and blink. A terminal
// smaller than 80x25 shows only a notice until it is made big enough again.
#ifndef QUORBIX_PLATFORM_NCURSES_TERMINAL_H_
#define QUORBIX_PLATFORM_NCURSES_TERMINAL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace platform {

constexpr int kNoSuspendKey = -1;

// What one key code from curses means to the program.
struct CursesInput {
  enum class Kind {
    kKey,        // key holds it (and more the keys after it)
    kIgnored,    // a mouse event, a C1 control code, ...
    kRefused,    // a character that stands for nothing in code page 437: refused with a beep
    kResize,     // the terminal changed size: repaint
    kInterrupt,  // Ctrl-C, which raw mode delivers as byte 3: leave as after SIGINT
    kSuspend,    // the terminal's susp key (Ctrl-Z), which raw mode delivers as its byte
  };
  Kind kind = Kind::kIgnored;
  Key key;
  // A character that stands as several code page 437 bytes (platform::CharacterInCp437: Œ as
  // OE) is key with its first byte, then one character key for each byte here.
  std::string more;
};
// function_key: code is a KEY_* value curses decoded; else code is a character.
// suspend_key: the byte of the terminal's susp key, -1 when it has none.
CursesInput MapCursesInput(bool function_key, uint32_t code, int suspend_key = kNoSuspendKey);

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
    "Make the window at least 80x25 to go on,\n"
    "or press Ctrl-C to leave.\n"
    "\n"
    "To open a terminal of that size:\n"
    "  xterm -geometry 80x25\n"
    "  tmux new-session -x 80 -y 25\n"
    "or set 80 columns and 25 rows in the\n"
    "terminal's profile.";

// The window-manipulation request (CSI 8;rows;columns t) that asks an xterm-compatible terminal
// to resize its text area. Sent once at start when the window is smaller than 80x25, and with
// the old size again at the end while the window still has the size asked for.
std::string WindowSizeRequest(int lines, int columns);
struct WindowSize {
  int lines = 0;
  int columns = 0;
  bool operator==(const WindowSize&) const = default;
};
// The size to ask a window of size now for: 80x25 at least, never smaller than it is in either
// direction (a wide window of 24 rows keeps its width); nullopt when it is large enough.
std::optional<WindowSize> SizeToAskFor(WindowSize now);

// What the bytes a terminal sent begin with, decoded byte by byte as in a UTF-8 locale: a
// lead byte with the continuation bytes it needs is one character; a byte that starts or
// continues no valid sequence is that code page 437 byte on its own, and the bytes after it
// are decoded afresh (a stray byte in a paste loses nothing after it).
struct TypedChar {
  enum class Kind {
    kNeedMore,   // a lead byte whose sequence is valid so far but not whole yet
    kCodePoint,  // code is a Unicode character
    kByte,       // code is a code page 437 byte
  };
  Kind kind = Kind::kNeedMore;
  char32_t code = 0;
  std::size_t length = 0;  // the bytes it takes
};
// REQUIRES: !bytes.empty()
TypedChar DecodeTypedBytes(std::string_view bytes);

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
