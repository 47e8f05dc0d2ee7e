// Fuzzes keyboard entry: the item splitting and number parsing of the prompts, and the prompts
// themselves fed arbitrary keys.
//
// The first byte chooses the key source: even, the bytes become keys directly (0xFF followed
// by a byte gives one of the cursor and function keys, for which no byte stands); odd, the
// bytes go through a pipe into the headless terminal, with its UTF-8 and line-end decoding.
// Then prompts of every form are read one after another, starting at cursor places taken from
// the input, until the keys run out. After each answer the cursor must be on the screen, a
// number must fit 16 bits, and SplitItems and ParseNumber must agree with what the prompt
// returned.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/screen_model.h"
#include "platform/errors.h"
#include "platform/headless_terminal.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "screen/line_editor.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "keyboard_fuzzer: %s\n", what);
  std::abort();
}

// Keys straight from bytes, every kind of key reachable.
class ByteTerminal : public platform::Terminal {
 public:
  explicit ByteTerminal(std::string_view bytes) {
    using Kind = platform::Key::Kind;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      platform::Key key;
      if (b == 0xFF && i + 1 < bytes.size()) {
        static constexpr Kind kKinds[] = {Kind::kEnter, Kind::kBackspace, Kind::kDelete,
                                          Kind::kLeft,  Kind::kRight,     Kind::kHome,
                                          Kind::kEnd,   Kind::kEscape,    Kind::kExtended,
                                          Kind::kChar};
        const uint8_t next = static_cast<uint8_t>(bytes[++i]);
        key.kind = kKinds[next % std::size(kKinds)];
        key.ch = next;  // a char key 0xFF, or a stray value in other kinds' ch
      } else if (b == '\r' || b == '\n') {
        key.kind = Kind::kEnter;
      } else if (b == 8 || b == 127) {
        key.kind = Kind::kBackspace;
      } else if (b == 27) {
        key.kind = Kind::kEscape;
      } else {
        key.ch = b;
      }
      keys_.push_back(key);
    }
  }
  void WaitBegins(const base::ScreenModel&) override {}
  platform::Key ReadKey(const base::ScreenModel&) override {
    if (keys_.empty()) throw platform::EndOfInput{};
    const platform::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  // Every third poll finds the next key waiting, so the key test takes some.
  std::optional<platform::Key> PollKey(const base::ScreenModel&) override {
    if (keys_.empty() || ++polls_ % 3 != 0) return std::nullopt;
    const platform::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Beep() override {}

 private:
  std::deque<platform::Key> keys_;
  int polls_ = 0;
};

// Column 81 is a full row whose wrap is pending.
void CheckCursor(const base::ScreenModel& screen) {
  if (screen.row() < 1 || screen.row() > base::kRows || screen.col() < 1 ||
      screen.col() > base::kCols + 1) {
    Finding("the cursor left the screen");
  }
}

// What a text prompt returned is one item of its line: splitting it again (quoted, so its
// commas stay) gives it back.
void CheckItem(const std::string& item) {
  if (item.size() > screen::kMaxLineLength) Finding("an answer longer than a typed line");
  if (item.find('"') != std::string::npos) return;  // only a quoted item can hold a quote
  std::vector<std::string> items;
  if (!screen::SplitItems("\"" + item + "\"", &items) || items.size() != 1 || items[0] != item) {
    Finding("an answer that does not split back into itself");
  }
}

void CheckNumber(int value) {
  if (value < -32768 || value > 32767) Finding("a number outside 16 bits");
  int again = 0;
  if (!screen::ParseNumber(std::to_string(value), &again) || again != value) {
    Finding("a number that does not read back");
  }
}

// The pure functions on the raw bytes as one typed line.
void CheckLine(std::string_view line) {
  std::vector<std::string> items;
  if (screen::SplitItems(line, &items)) {
    if (items.empty()) Finding("a line split into no items");
    for (const std::string& item : items) {
      if (!item.empty() && item.back() == ' ' && line.find('"') == std::string_view::npos) {
        Finding("an unquoted item kept a trailing blank");
      }
    }
  }
  int value = 0;
  if (screen::ParseNumber(line, &value)) CheckNumber(value);
}

void RunPrompts(platform::Terminal& terminal, std::string_view bytes) {
  base::ScreenModel screen;
  screen::Console console(screen, terminal);
  uint8_t seed = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
  const std::string long_text(100, 'x');  // a prompt text that wraps by itself
  try {
    for (int turn = 0;; ++turn) {
      seed = static_cast<uint8_t>(seed * 33 + 7);
      // Some prompts start low on the screen or at the status row, where the line must wrap or
      // scroll.
      if (seed & 0x80) console.MoveTo(1 + seed % base::kRows, 1 + (seed / 3) % base::kCols);
      switch (turn % 8) {
        case 0: CheckItem(console.QuestionPrompt(" selection")); break;
        case 1: CheckItem(console.PlainPrompt("name for output file: ")); break;
        case 2: CheckItem(console.SameLinePrompt(seed & 1 ? long_text : " year from: ")); break;
        case 3: CheckNumber(console.PlainNumber(" number: ")); break;
        case 4: CheckNumber(console.SameLineNumber(" until: ")); break;
        case 5: {
          const std::string line = console.WholeLine("source: ");
          if (line.size() > screen::kMaxLineLength) Finding("a whole line longer than allowed");
          CheckLine(line);
          break;
        }
        case 6: console.WaitKey(); break;
        case 7: console.TakeWaitingKey(); break;
      }
      CheckCursor(screen);
    }
  } catch (const platform::EndOfInput&) {
  }
  CheckCursor(screen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckLine(bytes);
  if (size == 0 || (data[0] & 1) == 0) {
    ByteTerminal terminal(bytes.substr(size == 0 ? 0 : 1));
    RunPrompts(terminal, bytes);
    return 0;
  }
  // The headless terminal reads its keys from a descriptor: a pipe holding the rest of the
  // input (well inside a pipe's capacity), its screens going to a file in memory of this run's
  // own.
  if (size > 32768) return 0;
  int fds[2];
  if (pipe(fds) != 0) Finding("no pipe");
  const std::string_view keys = bytes.substr(1);
  if (!keys.empty() && write(fds[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    Finding("the pipe took less than the input");
  }
  close(fds[1]);
  const int sink = memfd_create("screens", MFD_CLOEXEC);
  if (sink < 0) Finding("no file in memory for the screens");
  {
    platform::HeadlessTerminal terminal(fds[0], sink, (data[0] & 2) != 0);
    RunPrompts(terminal, bytes);
  }
  close(fds[0]);
  close(sink);
  return 0;
}
