#include "platform/ncurses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1  // get_wch, cchar_t and mvadd_wch
#endif
#define NCURSES_NOMACROS  // clear(), erase(), move() ... would clash with member calls
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "base/cp437.h"
#include "base/screen_model.h"
#include "platform/errors.h"
#include "platform/signals.h"
#include "platform/transliteration.h"

namespace platform {
namespace {

static_assert(sizeof(attr_t) <= sizeof(unsigned int), "CursesLook holds curses attributes");

constexpr short kPairNormal = 1;   // white on black
constexpr short kPairInverse = 2;  // black on white
constexpr uint32_t kCtrlC = 3;
constexpr int kWaitSliceMs = 100;  // a blocked wait looks at the signal flag this often
constexpr auto kPollRenderEvery = std::chrono::milliseconds(50);
// A scan asks for a waiting key before every record, and asking the terminal costs system calls
// (and curses' own refresh): only every kPollStride-th question reaches PollKey and looks at the
// clock, and the terminal is asked at most every kPollInputEvery. A key pressed during a scan is
// still taken within a few milliseconds.
constexpr int kPollStride = 64;
constexpr auto kPollInputEvery = std::chrono::milliseconds(5);
// Keys typed during a search without an abort question wait for the next read; beyond so many
// the rest wait in the terminal itself (a Ctrl-C behind them is seen once they are read).
constexpr std::size_t kHeldKeysMost = 256;
// The bytes of one character arrive together; a lead byte waits this long for the rest.
constexpr int kSequenceWaitMs = 50;

struct KeyCodeEntry {
  int code;
  CursesInput::Kind kind;
  Key::Kind key;
};

// The KEY_* codes with a meaning of their own; every other one is a function key.
const KeyCodeEntry kKeyCodes[] = {
    {KEY_ENTER, CursesInput::Kind::kKey, Key::Kind::kEnter},
    {KEY_BACKSPACE, CursesInput::Kind::kKey, Key::Kind::kBackspace},
    {KEY_DC, CursesInput::Kind::kKey, Key::Kind::kDelete},
    {KEY_LEFT, CursesInput::Kind::kKey, Key::Kind::kLeft},
    {KEY_RIGHT, CursesInput::Kind::kKey, Key::Kind::kRight},
    {KEY_HOME, CursesInput::Kind::kKey, Key::Kind::kHome},
    {KEY_A1, CursesInput::Kind::kKey, Key::Kind::kHome},  // keypad 7 without NumLock
    {KEY_END, CursesInput::Kind::kKey, Key::Kind::kEnd},
    {KEY_C1, CursesInput::Kind::kKey, Key::Kind::kEnd},  // keypad 1 without NumLock
    {KEY_RESIZE, CursesInput::Kind::kResize, Key::Kind::kChar},
    {KEY_MOUSE, CursesInput::Kind::kIgnored, Key::Kind::kChar},
};

// Characters with a meaning of their own; other control bytes reach the program as themselves
// (the line editor ignores them), others become their code page 437 byte.
struct CharEntry {
  uint32_t code;
  CursesInput::Kind kind;
  Key::Kind key;
};
const CharEntry kChars[] = {
    {10, CursesInput::Kind::kKey, Key::Kind::kEnter},
    {13, CursesInput::Kind::kKey, Key::Kind::kEnter},
    {8, CursesInput::Kind::kKey, Key::Kind::kBackspace},
    {127, CursesInput::Kind::kKey, Key::Kind::kBackspace},
    {27, CursesInput::Kind::kKey, Key::Kind::kEscape},
    {kCtrlC, CursesInput::Kind::kInterrupt, Key::Kind::kChar},
};

// Line drawing and a few letters for a terminal whose locale is not UTF-8: the terminal's own
// line-drawing set where it has the shape, the plain letter for accented ones.
chtype NarrowGlyph(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return byte;
  static constexpr char kLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";  // 0x80-0xA5
  if (byte >= 0x80 && byte <= 0xA5) return static_cast<unsigned char>(kLetters[byte - 0x80]);
  switch (byte) {
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xB4: case 0xB5: case 0xB6: case 0xB9: return ACS_RTEE;
    case 0xC3: case 0xC6: case 0xC7: case 0xCC: return ACS_LTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xB7: case 0xB8: case 0xBB: case 0xBF: return ACS_URCORNER;
    case 0xBC: case 0xBD: case 0xBE: case 0xD9: return ACS_LRCORNER;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return ACS_LLCORNER;
    case 0xC9: case 0xD5: case 0xD6: case 0xDA: return ACS_ULCORNER;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return ACS_BLOCK;
    case 0x10: return ACS_RARROW;
    case 0x11: return ACS_LARROW;
    case 0x18: case 0x1E: return ACS_UARROW;
    case 0x19: case 0x1F: return ACS_DARROW;
    case 0x1A: return ACS_RARROW;
    case 0x1B: return ACS_LARROW;
    case 0x07: case 0xF9: case 0xFA: return ACS_BULLET;
    case 0x04: return ACS_DIAMOND;
    case 0x9C: return ACS_STERLING;
    case 0xE3: return ACS_PI;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xF8: return ACS_DEGREE;
    case 0x00: case 0xFF: return ' ';
    default: return '?';
  }
}

// The terminal's susp key as the shell set it (Ctrl-Z as a rule), before raw mode turns it
// into a byte like any other.
int SuspendKey() {
  struct termios modes {};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return kNoSuspendKey;
  const cc_t key = modes.c_cc[VSUSP];
  if (key == _POSIX_VDISABLE) return kNoSuspendKey;
  return key;
}

class NcursesTerminal : public Terminal {
 public:
  NcursesTerminal(SCREEN* screen, bool utf8, bool colours, int suspend_key)
      : screen_(screen), utf8_(utf8), colours_(colours), suspend_key_(suspend_key) {}
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // The guard of the terminal: whichever way the program leaves, the modes are put back here.
  ~NcursesTerminal() override {
    // A program that ends while its terminal is the shell's (given back at a stop, or the
    // program continued in the background) leaves the terminal as the shell has it: setting
    // modes from the background would stop the program (SIGTTOU) before it could end.
    if (!GivenBack()) endwin();
    delscreen(screen_);
    DisarmTerminalRestore();
    if (asked_size_ && CurrentSize() == asked_size_) WriteToTerminal(window_restore_);
    // The alternate screen is gone with endwin: a fatal failure's last screen stays readable.
    for (const std::string& row : final_rows_) std::printf("%s\n", row.c_str());
    std::fflush(stdout);
  }

  // Asks a window smaller than 80x25 once to grow, and remembers to put it back at the end.
  void AskForFullSize() {
    const WindowSize now = {LINES, COLS};
    asked_size_ = SizeToAskFor(now);
    if (!asked_size_) return;
    window_restore_ = WindowSizeRequest(now.lines, now.columns);
    ArmWindowRestore(window_restore_.c_str());
    WriteToTerminal(WindowSizeRequest(asked_size_->lines, asked_size_->columns));
  }

  void WaitBegins(const base::ScreenModel& screen) override {
    Render(screen, false);
    ThrowIfGone();
  }

  Key ReadKey(const base::ScreenModel& screen) override {
    for (;;) {
      ThrowIfInterrupted();
      if (std::optional<Key> key = TypedAhead()) return *key;
      FollowJobControl(screen);
      Render(screen, false);
      ThrowIfGone();
      const std::optional<CursesInput> input = NextInput(kWaitSliceMs);
      if (!input) continue;  // a slice without a key, or a signal: the flags decide
      if (const std::optional<Key> key = Take(*input, screen)) return *key;
    }
  }

  int KeyTestStride() const override { return kPollStride; }

  std::optional<Key> PollKey(const base::ScreenModel& screen) override {
    ThrowIfInterrupted();
    if (std::optional<Key> key = TypedAhead()) return key;
    if (!InputDue(screen)) return std::nullopt;
    for (;;) {
      const std::optional<CursesInput> input = NextInput(0);
      if (!input) return std::nullopt;
      const std::optional<Key> key = Take(*input, screen);
      if (key || input->kind == CursesInput::Kind::kKey) return key;
    }
  }

  // A typed Ctrl-C is found among the keys waiting; the other keys are held back for the
  // waits that come, and resizes and the susp key are followed at once.
  void CheckInterrupt(const base::ScreenModel& screen) override {
    ThrowIfInterrupted();
    if (!InputDue(screen)) return;
    while (held_.size() < kHeldKeysMost) {
      const std::optional<CursesInput> input = ReadInput(0);
      if (!input) return;
      if (input->kind == CursesInput::Kind::kKey || input->kind == CursesInput::Kind::kRefused) {
        held_.push_back(*input);  // its beep too comes in its turn
      } else {
        Take(*input, screen);  // Ctrl-C throws
      }
    }
  }

  // What one input means for a wait: a key to deliver, or nothing (a resize repaints, the susp
  // key stops the program until it is continued, and a key behind the small-screen notice is
  // dropped rather than typed blind).
  std::optional<Key> Take(const CursesInput& input, const base::ScreenModel& screen) {
    switch (input.kind) {
      case CursesInput::Kind::kResize:
        NoteResize();
        Render(screen, true);
        return std::nullopt;
      case CursesInput::Kind::kInterrupt:
        throw Interrupted{SIGINT};
      case CursesInput::Kind::kSuspend:
        Suspend(screen, true);
        return std::nullopt;
      case CursesInput::Kind::kIgnored:
        return std::nullopt;
      case CursesInput::Kind::kRefused:
        if (!TooSmall()) beep();
        return std::nullopt;
      case CursesInput::Kind::kKey:
        if (TooSmall()) return std::nullopt;
        typed_ahead_ = input.more;
        return input.key;
    }
    return std::nullopt;
  }

  void Beep() override { beep(); }

  void Leave(const base::ScreenModel& screen) override {
    if (GivenBack()) return;
    if (TooSmall()) {
      werase(stdscr);  // not the notice: the program is gone
      wrefresh(stdscr);
      return;
    }
    Render(screen, true);
  }

  void Final(const base::ScreenModel& screen) override {
    if (!GivenBack()) Render(screen, true);
    final_rows_.clear();
    for (int row = 1; row <= base::kRows; ++row) {
      std::string text = utf8_ ? base::Cp437ToUtf8(screen.RowText(row)) : screen.RowText(row);
      text.erase(text.find_last_not_of(' ') + 1);
      final_rows_.push_back(text);
    }
    while (!final_rows_.empty() && final_rows_.back().empty()) final_rows_.pop_back();
  }

 private:
  static bool TooSmall() { return LINES < base::kRows || COLS < base::kCols; }

  // The terminal is not the program's now: given back at a stop and not taken again, or the
  // program runs in the background (continued without fg).
  bool GivenBack() const {
    if (given_back_) return true;
    const pid_t foreground = tcgetpgrp(STDOUT_FILENO);
    return foreground > 0 && foreground != getpgrp();
  }

  // What a poll during a scan does before it looks at the input: job control followed, the
  // screen drawn now and then. True when the terminal's input is due to be looked at.
  bool InputDue(const base::ScreenModel& screen) {
    FollowJobControl(screen);
    const auto now = std::chrono::steady_clock::now();
    if (now - last_poll_render_ >= kPollRenderEvery) {
      last_poll_render_ = now;
      Render(screen, false);
      ThrowIfGone();
    }
    if (now - last_poll_input_ < kPollInputEvery) return false;
    last_poll_input_ = now;
    return true;
  }

  // The next key of a character that stands as several bytes, if one is left.
  std::optional<Key> TypedAhead() {
    if (typed_ahead_.empty()) return std::nullopt;
    Key key;
    key.ch = static_cast<uint8_t>(typed_ahead_.front());
    typed_ahead_.erase(0, 1);
    return key;
  }

  // The terminal went away (hung up, or its writes fail): the program ends as on SIGHUP, which
  // a terminal that hangs up sends to the processes it controls.
  void ThrowIfGone() const {
    if (gone_) throw Interrupted{SIGHUP};
  }

  // A stop asked from outside is carried out here, between keys or records, never in the middle
  // of drawing; a continue after a stop the program did not see (SIGSTOP) finds the terminal in
  // whatever modes the shell left: they are set again and everything is repainted.
  void FollowJobControl(const base::ScreenModel& screen) {
    if (TakeStopRequest()) Suspend(screen, false);
    if (TakeContinued()) {
      ThrowIfInterrupted();
      reset_prog_mode();
      Resume(screen);
    }
  }

  // The terminal is given back as it was before the program started (the shell's prompt
  // returns), the process stops, and once continued it takes the terminal again and repaints
  // the screen from the model. Keys typed meanwhile wait in the terminal for the next read.
  void Suspend(const base::ScreenModel& screen, bool whole_group) {
    endwin();
    given_back_ = true;
    StopUntilContinued(whole_group);
    TakeContinued();
    // A terminating signal that came with the continue (the shell's kill of a stopped job
    // sends SIGCONT after it) ends the program here, without taking the terminal again: in
    // the background that would stop it once more (SIGTTOU), and it could never end.
    ThrowIfInterrupted();
    Resume(screen);  // the refresh after endwin restores the program's terminal modes
  }

  void Resume(const base::ScreenModel& screen) {
    given_back_ = false;
    // A window resized while the program was stopped sent its signal to the shell alone.
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
      resize_term(size.ws_row, size.ws_col);
      NoteResize();
    }
    Render(screen, true);
  }

  // A window that took another size than the one asked for was resized by its user, or the
  // terminal does its own: either way its size is no longer the program's to put back.
  void NoteResize() {
    if (!asked_size_ || (WindowSize{LINES, COLS} == *asked_size_)) return;
    asked_size_.reset();
    ArmWindowRestore("");
  }

  static std::optional<WindowSize> CurrentSize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return std::nullopt;
    return WindowSize{size.ws_row, size.ws_col};
  }

  // The next code from curses: one byte the terminal sent, or a KEY_* value for an escape
  // sequence it decoded. nullopt when nothing came within delay_ms or a signal came first.
  // The wait is a poll of the program's own, so that a terminal that hung up (poll reports
  // POLLHUP or POLLERR, or a readable terminal gives nothing: end of file or EIO) is noticed
  // instead of being asked again and again.
  std::optional<int> NextCode(int delay_ms) {
    wtimeout(stdscr, 0);
    int code = wgetch(stdscr);  // what curses holds already (pushed back), or what is waiting
    if (code != ERR) return code;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, delay_ms);
    if (ready <= 0) return std::nullopt;  // nothing yet, or EINTR
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw Interrupted{SIGHUP};
    errno = 0;
    code = wgetch(stdscr);
    if (code != ERR) return code;
    if (errno == EINTR || errno == EAGAIN) return std::nullopt;
    throw Interrupted{SIGHUP};
  }

  // The bytes are read one by one and decoded here, in every locale, as the terminal sends
  // them (DecodeTypedBytes): curses' own decoding throws away the bytes that arrived with one
  // that begins no valid sequence. A lead byte waits a moment for the rest of its character;
  // whatever was read beyond the character is pushed back and read again. Keys that
  // CheckInterrupt held back come first.
  std::optional<CursesInput> NextInput(int delay_ms) {
    if (!held_.empty()) {
      const CursesInput input = held_.front();
      held_.pop_front();
      return input;
    }
    return ReadInput(delay_ms);
  }

  // What the terminal sends next, the held keys aside.
  std::optional<CursesInput> ReadInput(int delay_ms) {
    const std::optional<int> lead = NextCode(delay_ms);
    if (!lead) return std::nullopt;
    if (*lead > 0xFF) return MapCursesInput(true, static_cast<uint32_t>(*lead), suspend_key_);
    if (*lead < 0x80) return MapCursesInput(false, static_cast<uint32_t>(*lead), suspend_key_);
    std::string sequence(1, static_cast<char>(*lead));
    std::vector<int> taken;  // everything read after the lead byte
    TypedChar typed = DecodeTypedBytes(sequence);
    while (typed.kind == TypedChar::Kind::kNeedMore) {
      const std::optional<int> next = NextCode(kSequenceWaitMs);
      if (!next) break;
      taken.push_back(*next);
      if (*next > 0xFF) break;
      sequence += static_cast<char>(*next);
      typed = DecodeTypedBytes(sequence);
    }
    if (typed.kind == TypedChar::Kind::kNeedMore) {  // the rest did not come: a byte alone
      typed = {TypedChar::Kind::kByte, static_cast<char32_t>(*lead), 1};
    }
    for (std::size_t i = taken.size(); i > typed.length - 1; --i) ungetch(taken[i - 1]);
    if (typed.kind == TypedChar::Kind::kCodePoint) {
      return MapCursesInput(false, static_cast<uint32_t>(typed.code), suspend_key_);
    }
    CursesInput input;
    input.kind = CursesInput::Kind::kKey;
    input.key.ch = static_cast<uint8_t>(typed.code);
    return input;
  }

  void WriteToTerminal(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == 0 || errno != EINTR) {
        return;  // the terminal takes nothing more: a request is never worth a hang
      }
    }
  }

  // curses reports no failed write; a terminal that hung up shows in the poll of its output,
  // and a write that failed with EIO in errno.
  void Refresh() {
    errno = 0;
    wrefresh(stdscr);
    if (errno == EIO) gone_ = true;
    struct pollfd output = {STDOUT_FILENO, 0, 0};
    if (poll(&output, 1, 0) > 0 && (output.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      gone_ = true;
    }
  }

  void Render(const base::ScreenModel& screen, bool force) {
    if (TooSmall()) {
      if (!notice_shown_ || force) {
        werase(stdscr);
        curs_set(0);
        mvwaddstr(stdscr, 0, 0, SmallScreenNotice(COLS, LINES).c_str());
        waddstr(stdscr, "\n");
        waddstr(stdscr, kSmallScreenAdvice);
        Refresh();
        notice_shown_ = true;
      }
      return;
    }
    if (notice_shown_) {
      notice_shown_ = false;
      force = true;
    }
    if (force) clearok(stdscr, TRUE);
    if (!force && drawn_ && drawn_version_ == screen.version()) return;
    for (int row = 1; row <= base::kRows; ++row) {
      for (int col = 1; col <= base::kCols; ++col) DrawCell(row, col, screen.At(row, col));
    }
    wmove(stdscr, screen.row() - 1, std::min(screen.col(), base::kCols) - 1);
    curs_set(1);
    Refresh();
    drawn_ = true;
    drawn_version_ = screen.version();
  }

  // The bottom-right cell reports ERR (the cursor cannot move past it) but is drawn all the
  // same, so the results are not checked.
  void DrawCell(int row, int col, const base::Cell& cell) {
    const CursesLook look = LookOfAttr(cell.attr, colours_);
    if (utf8_) {
      const wchar_t text[2] = {static_cast<wchar_t>(base::Cp437ToUnicode(cell.ch)), L'\0'};
      cchar_t wide;
      setcchar(&wide, text, static_cast<attr_t>(look.attrs), look.pair, nullptr);
      mvwadd_wch(stdscr, row - 1, col - 1, &wide);
    } else {
      mvwaddch(stdscr, row - 1, col - 1,
               NarrowGlyph(cell.ch) | static_cast<attr_t>(look.attrs) | COLOR_PAIR(look.pair));
    }
  }

  SCREEN* screen_;
  bool utf8_;
  bool colours_;
  int suspend_key_;
  bool drawn_ = false;
  uint64_t drawn_version_ = 0;
  bool notice_shown_ = false;
  bool gone_ = false;          // the terminal cannot be written to any more
  bool given_back_ = false;    // endwin at a stop, and the terminal not taken again since
  std::optional<WindowSize> asked_size_;  // the size the window was asked to take, if any
  std::string window_restore_;            // the request that puts its old size back
  std::chrono::steady_clock::time_point last_poll_render_{};
  std::chrono::steady_clock::time_point last_poll_input_{};
  std::vector<std::string> final_rows_;
  std::string typed_ahead_;  // the keys still to come of a character that stands as several
  std::deque<CursesInput> held_;  // keys typed during a search, kept by CheckInterrupt
};

}  // namespace

CursesInput MapCursesInput(bool function_key, uint32_t code, int suspend_key) {
  CursesInput input;
  if (function_key) {
    input.kind = CursesInput::Kind::kKey;
    input.key.kind = Key::Kind::kExtended;
    for (const KeyCodeEntry& e : kKeyCodes) {
      if (static_cast<uint32_t>(e.code) == code) {
        input.kind = e.kind;
        input.key.kind = e.key;
      }
    }
    return input;
  }
  if (suspend_key != kNoSuspendKey && code == static_cast<uint32_t>(suspend_key)) {
    input.kind = CursesInput::Kind::kSuspend;
    return input;
  }
  for (const CharEntry& e : kChars) {
    if (e.code == code) {
      input.kind = e.kind;
      input.key.kind = e.key;
      return input;
    }
  }
  if (code < 32) {
    input.kind = CursesInput::Kind::kKey;
    input.key.ch = static_cast<uint8_t>(code);
    return input;
  }
  if (code >= 0x80 && code < 0xA0) return input;  // a C1 control code: no character
  if (const std::optional<std::string> bytes = CharacterInCp437(static_cast<char32_t>(code))) {
    input.kind = CursesInput::Kind::kKey;
    input.key.ch = static_cast<uint8_t>((*bytes)[0]);
    input.more = bytes->substr(1);
    return input;
  }
  input.kind = CursesInput::Kind::kRefused;
  return input;
}

CursesLook LookOfAttr(uint8_t attr, bool colours) {
  const bool blink = (attr & 0x80) != 0;
  const bool bright = (attr & 0x08) != 0;
  const bool dark_background = ((attr >> 4) & 7) == 0;
  CursesLook look;
  if (blink) look.attrs |= A_BLINK;
  if (bright) look.attrs |= A_BOLD;
  if (colours) {
    look.pair = dark_background ? kPairNormal : kPairInverse;
  } else if (!dark_background) {
    look.attrs |= A_REVERSE;
  }
  return look;
}

bool NoColourAsked(const char* no_color) { return no_color != nullptr && *no_color != '\0'; }

std::string SmallScreenNotice(int columns, int lines) {
  return "Quorbix needs an 80x25 screen, this one is " + std::to_string(columns) + "x" +
         std::to_string(lines);
}

std::optional<WindowSize> SizeToAskFor(WindowSize now) {
  if (now.lines >= base::kRows && now.columns >= base::kCols) return std::nullopt;
  return WindowSize{std::max(now.lines, base::kRows), std::max(now.columns, base::kCols)};
}

std::string WindowSizeRequest(int lines, int columns) {
  return "\033[8;" + std::to_string(lines) + ";" + std::to_string(columns) + "t";
}

TypedChar DecodeTypedBytes(std::string_view bytes) {
  const uint8_t lead = static_cast<uint8_t>(bytes[0]);
  const TypedChar alone = {TypedChar::Kind::kByte, lead, 1};
  if (lead < 0x80) return {TypedChar::Kind::kCodePoint, lead, 1};
  const std::size_t length = base::Utf8Length(lead);
  if (length == 1) return alone;  // a continuation byte, or one that begins nothing
  for (std::size_t i = 1; i < length && i < bytes.size(); ++i) {
    if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) return alone;
  }
  if (bytes.size() < length) return {TypedChar::Kind::kNeedMore, 0, 0};
  std::size_t decoded = 0;
  if (const std::optional<char32_t> code_point = base::DecodeUtf8(bytes.substr(0, length), &decoded)) {
    return {TypedChar::Kind::kCodePoint, *code_point, decoded};
  }
  return alone;  // an overlong form, a surrogate or beyond Unicode
}

std::unique_ptr<Terminal> OpenNcursesTerminal() {
  // Before newterm: ncurses puts its own handler (which ends the process at once) only on
  // signals it finds at their default action.
  InstallTerminationHandlers();
  InstallJobControlHandlers();
  // The character type only: the program's numbers and comparisons never follow the locale.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  const char* refusal = "cannot be used";
  SCREEN* screen = nullptr;
  int suspend_key = kNoSuspendKey;
  switch (TerminalTypeOfTerm()) {
    case TerminalType::kUnknown:
      break;
    case TerminalType::kNoCursor:
      refusal = "cannot move the cursor";
      break;
    case TerminalType::kUsable:
      suspend_key = SuspendKey();
      ArmTerminalRestore(STDOUT_FILENO);
      screen = newterm(nullptr, stdout, stdin);
      if (screen == nullptr) DisarmTerminalRestore();
      break;
  }
  if (screen == nullptr) {
    std::fprintf(stderr, "Quorbix: the terminal type \"%s\" %s (check TERM)\n", term ? term : "",
                 refusal);
    return nullptr;
  }
  set_term(screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);  // a lone Esc is the key, not the start of a sequence, after 25 ms
  meta(stdscr, TRUE);  // all eight bits of every byte typed: the program decodes them
  bool colours = false;
  if (!NoColourAsked(std::getenv("NO_COLOR")) && has_colors() && start_color() == OK) {
    init_pair(kPairNormal, COLOR_WHITE, COLOR_BLACK);
    init_pair(kPairInverse, COLOR_BLACK, COLOR_WHITE);
    colours = true;
  }
  auto terminal = std::make_unique<NcursesTerminal>(screen, utf8, colours, suspend_key);
  terminal->AskForFullSize();
  return terminal;
}

}  // namespace platform
