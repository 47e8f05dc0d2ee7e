#include "platform/ncurses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1  // get_wch, cchar_t and mvadd_wch
#endif
#define NCURSES_NOMACROS  // clear(), erase(), move() ... would clash with member calls
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "base/cp437.h"
#include "base/screen_model.h"
#include "platform/errors.h"
#include "platform/signals.h"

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

class NcursesTerminal : public Terminal {
 public:
  NcursesTerminal(SCREEN* screen, bool utf8, bool colours)
      : screen_(screen), utf8_(utf8), colours_(colours) {}
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // The guard of the terminal: whichever way the program leaves, the modes are put back here.
  ~NcursesTerminal() override {
    endwin();
    delscreen(screen_);
    DisarmTerminalRestore();
    // The alternate screen is gone with endwin: a fatal failure's last screen stays readable.
    for (const std::string& row : final_rows_) std::printf("%s\n", row.c_str());
    std::fflush(stdout);
  }

  void WaitBegins(const base::ScreenModel& screen) override { Render(screen, false); }

  Key ReadKey(const base::ScreenModel& screen) override {
    for (;;) {
      ThrowIfInterrupted();
      Render(screen, false);
      const std::optional<CursesInput> input = NextInput(kWaitSliceMs);
      if (!input) continue;  // a slice without a key, or a signal: the flag decides
      if (const std::optional<Key> key = Take(*input, screen)) return *key;
    }
  }

  int KeyTestStride() const override { return kPollStride; }

  std::optional<Key> PollKey(const base::ScreenModel& screen) override {
    ThrowIfInterrupted();
    const auto now = std::chrono::steady_clock::now();
    if (now - last_poll_render_ >= kPollRenderEvery) {
      last_poll_render_ = now;
      Render(screen, false);
    }
    if (now - last_poll_input_ < kPollInputEvery) return std::nullopt;
    last_poll_input_ = now;
    for (;;) {
      const std::optional<CursesInput> input = NextInput(0);
      if (!input) return std::nullopt;
      const std::optional<Key> key = Take(*input, screen);
      if (key || input->kind == CursesInput::Kind::kKey) return key;
    }
  }

  // What one input means for a wait: a key to deliver, or nothing (a resize repaints, and a
  // key behind the small-screen notice is dropped rather than typed blind).
  std::optional<Key> Take(const CursesInput& input, const base::ScreenModel& screen) {
    switch (input.kind) {
      case CursesInput::Kind::kResize:
        Render(screen, true);
        return std::nullopt;
      case CursesInput::Kind::kInterrupt:
        throw Interrupted{SIGINT};
      case CursesInput::Kind::kIgnored:
        return std::nullopt;
      case CursesInput::Kind::kKey:
        if (TooSmall()) return std::nullopt;
        return input.key;
    }
    return std::nullopt;
  }

  void Beep() override { beep(); }

  void Leave(const base::ScreenModel& screen) override {
    if (TooSmall()) {
      werase(stdscr);  // not the notice: the program is gone
      wrefresh(stdscr);
      return;
    }
    Render(screen, true);
  }

  void Final(const base::ScreenModel& screen) override {
    Render(screen, true);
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

  std::optional<CursesInput> NextInput(int delay_ms) {
    wtimeout(stdscr, delay_ms);
    if (!utf8_) return NextByteInput();
    wint_t code = 0;
    const int rc = wget_wch(stdscr, &code);
    if (rc == ERR) return std::nullopt;
    return MapCursesInput(rc == KEY_CODE_YES, static_cast<uint32_t>(code));
  }

  // In a locale that is not UTF-8 curses cannot decode what the terminal sends, so the bytes
  // are read one by one and decoded here as the terminal sends them: a UTF-8 sequence is its
  // character, any other byte from 0x80 up is the code page 437 byte itself. Nothing is lost:
  // the bytes after a lead byte that begins no valid sequence are read again.
  std::optional<CursesInput> NextByteInput() {
    const int lead = wgetch(stdscr);
    if (lead == ERR) return std::nullopt;
    if (lead > 0xFF) return MapCursesInput(true, static_cast<uint32_t>(lead));
    if (lead < 0x80) return MapCursesInput(false, static_cast<uint32_t>(lead));
    std::string sequence(1, static_cast<char>(lead));
    std::vector<int> taken;  // everything read after the lead byte
    wtimeout(stdscr, kSequenceWaitMs);
    while (sequence.size() < base::Utf8Length(static_cast<uint8_t>(lead))) {
      const int next = wgetch(stdscr);
      if (next == ERR) break;
      taken.push_back(next);
      if (next > 0xFF || (next & 0xC0) != 0x80) break;
      sequence += static_cast<char>(next);
    }
    std::size_t length = 0;
    if (const std::optional<char32_t> code_point = base::DecodeUtf8(sequence, &length)) {
      return MapCursesInput(false, *code_point);
    }
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) ungetch(*it);
    CursesInput input;
    input.kind = CursesInput::Kind::kKey;
    input.key.ch = static_cast<uint8_t>(lead);
    return input;
  }

  void Render(const base::ScreenModel& screen, bool force) {
    if (TooSmall()) {
      if (!notice_shown_ || force) {
        werase(stdscr);
        curs_set(0);
        mvwaddstr(stdscr, 0, 0, SmallScreenNotice(COLS, LINES).c_str());
        waddstr(stdscr, "\n");
        waddstr(stdscr, kSmallScreenAdvice);
        wrefresh(stdscr);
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
    wrefresh(stdscr);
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
  bool drawn_ = false;
  uint64_t drawn_version_ = 0;
  bool notice_shown_ = false;
  std::chrono::steady_clock::time_point last_poll_render_{};
  std::chrono::steady_clock::time_point last_poll_input_{};
  std::vector<std::string> final_rows_;
};

}  // namespace

CursesInput MapCursesInput(bool function_key, uint32_t code) {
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
  if (const std::optional<uint8_t> ch = base::UnicodeToCp437(static_cast<char32_t>(code))) {
    input.kind = CursesInput::Kind::kKey;
    input.key.ch = *ch;
  }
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

std::unique_ptr<Terminal> OpenNcursesTerminal() {
  // Before newterm: ncurses puts its own handler (which ends the process at once) only on
  // signals it finds at their default action.
  InstallTerminationHandlers();
  // The character type only: the program's numbers and comparisons never follow the locale.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  const char* refusal = "cannot be used";
  SCREEN* screen = nullptr;
  switch (TerminalTypeOfTerm()) {
    case TerminalType::kUnknown:
      break;
    case TerminalType::kNoCursor:
      refusal = "cannot move the cursor";
      break;
    case TerminalType::kUsable:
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
  if (!utf8) meta(stdscr, TRUE);  // all eight bits of every byte typed
  bool colours = false;
  if (!NoColourAsked(std::getenv("NO_COLOR")) && has_colors() && start_color() == OK) {
    init_pair(kPairNormal, COLOR_WHITE, COLOR_BLACK);
    init_pair(kPairInverse, COLOR_BLACK, COLOR_WHITE);
    colours = true;
  }
  return std::make_unique<NcursesTerminal>(screen, utf8, colours);
}

}  // namespace platform
