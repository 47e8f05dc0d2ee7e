// The keyboard and the display behind the screen model. Two backends: ncursesw for a real
// terminal, and a headless one when standard input is not a terminal (tests, scripts).
#ifndef QUORBIX_PLATFORM_TERMINAL_H_
#define QUORBIX_PLATFORM_TERMINAL_H_

#include <cstdint>
#include <memory>
#include <optional>

namespace base {
class ScreenModel;
}  // namespace base

namespace platform {

struct Key {
  enum class Kind {
    kChar,       // a character, as its code page 437 byte in ch
    kEnter,
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kEscape,
    kExtended,   // any other cursor or function key
  };
  Kind kind = Kind::kChar;
  uint8_t ch = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Called once each time the program starts waiting for the keyboard (a prompt line or a
  // single-key wait), before the first ReadKey of that wait.
  virtual void WaitBegins(const base::ScreenModel& screen) = 0;
  // Blocks for the next key, rendering the screen first. Throws EndOfInput when input has run
  // out and Interrupted when a terminating signal arrived.
  virtual Key ReadKey(const base::ScreenModel& screen) = 0;
  // A key already waiting, taken without waiting; nullopt when none. Renders the screen now
  // and then (long scans call this between records). Throws Interrupted like ReadKey.
  virtual std::optional<Key> PollKey(const base::ScreenModel& screen) = 0;
  // A search that asks no abort question looks only for an interrupt during its reads: throws
  // Interrupted when a terminating signal arrived or Ctrl-C was typed; any other key typed
  // meanwhile is kept, in order, for the next ReadKey or PollKey.
  virtual void CheckInterrupt(const base::ScreenModel& screen);
  // A long scan asks PollKey only before every so many records (1: before every one), so that
  // the records between cost a counter, not a call.
  virtual int KeyTestStride() const { return 1; }
  virtual void Beep() = 0;
  // The program is about to end with this screen (after a fatal failure): show it once more.
  virtual void Final(const base::ScreenModel& screen) { WaitBegins(screen); }
  // The program ends normally with this screen: a terminal that keeps what it shows after the
  // program (one without an alternate screen) is left showing it.
  virtual void Leave(const base::ScreenModel& screen) { (void)screen; }
};

// The headless backend when standard input is not a terminal, else ncursesw. Prints its own
// message and returns nullptr when the terminal cannot be used.
std::unique_ptr<Terminal> OpenTerminal();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_TERMINAL_H_
