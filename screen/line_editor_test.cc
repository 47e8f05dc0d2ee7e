/*
 * Drives EditLine with fixed lists of keys against a real ScreenModel and compares the returned
 * text, the cursor and the screen rows. Keys() turns a compact string into key events and
 * KeyListTerminal hands them out one at a time, while ScriptedTerminal serves the tests that need
 * no cursor keys. A table covers the edit keys and the wrap at column 80; the tests after it look
 * at cursor positions between keys, scrolling, attributes, the length limit and the end of input.
 */
#include "screen/line_editor.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/screen_model.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"
#include "platform/terminal.h"

namespace screen {
namespace {

using base::ScreenModel;
using doubles::ScriptedTerminal;
using platform::EndOfInput;
using platform::Key;
using platform::Terminal;

// Keys the byte scripts of ScriptedTerminal cannot give, written as control bytes in the case
// tables: ^B Left, ^F Right, ^A Home, ^E End, ^D Delete, ^O a function key.
std::deque<Key> Keys(std::string_view script) {
  std::deque<Key> keys;
  for (char c : script) {
    Key key;
    switch (c) {
      case '\x02': key.kind = Key::Kind::kLeft; break;
      case '\x06': key.kind = Key::Kind::kRight; break;
      case '\x01': key.kind = Key::Kind::kHome; break;
      case '\x05': key.kind = Key::Kind::kEnd; break;
      case '\x04': key.kind = Key::Kind::kDelete; break;
      case '\x0f': key.kind = Key::Kind::kExtended; break;
      case '\r': key.kind = Key::Kind::kEnter; break;
      case '\b': key.kind = Key::Kind::kBackspace; break;
      case '\x1b': key.kind = Key::Kind::kEscape; break;
      // The kind stays at Key's own default, which has to be kChar for the typing cases to work.
      default: key.ch = static_cast<uint8_t>(c);
    }
    keys.push_back(key);
  }
  return keys;
}

// Plays a fixed list of keys. Once the list is empty ReadKey throws, so an editor that misses its
// Enter ends the test instead of looping. Beeps and begun waits are counted, because the table
// expects neither.
class KeyListTerminal : public Terminal {
 public:
  explicit KeyListTerminal(std::deque<Key> keys) : keys_(std::move(keys)) {}
  void WaitBegins(const base::ScreenModel&) override { ++waits_; }
  Key ReadKey(const base::ScreenModel&) override {
    if (keys_.empty()) throw EndOfInput{};
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::optional<Key> PollKey(const base::ScreenModel&) override { return std::nullopt; }
  void Beep() override { ++beeps_; }
  std::deque<Key> keys_;
  int beeps_ = 0;
  int waits_ = 0;
};

// One run of the editor from a given cursor. Rows and columns count from 1, and column 81 means
// that column 80 was written and the wrap is still pending.
struct EditCase {
  const char* name;
  int start_row, start_col;
  std::string keys;
  std::string text;  // returned
  int row, col;      // the cursor after Enter
  std::vector<std::pair<int, std::string>> rows;  // screen rows, trailing blanks dropped
};

// Some literals are split after an escape, as in "\x01" "a", because a hex escape takes in every
// hex digit that follows and would swallow the letter. For the wrap case, ten digits from column
// 75 put 012345 in columns 75 to 80 and 6789 on the next row, which leaves the cursor at column 5.
const EditCase kEditCases[] = {
    {"plain typing", 1, 1, "abc\r", "abc", 1, 4, {{1, "abc"}}},
    {"after a prompt", 2, 10, "Smith\r", "Smith", 2, 15, {{2, "         Smith"}}},
    {"empty line", 3, 5, "\r", "", 3, 5, {{3, ""}}},
    {"insert after Left", 1, 1, "abc\x02\x02X\r", "aXbc", 1, 5, {{1, "aXbc"}}},
    {"Home then insert", 1, 1, "bc\x01" "a\r", "abc", 1, 4, {{1, "abc"}}},
    {"End after Home", 1, 1, "ab\x01\x05" "c\r", "abc", 1, 4, {{1, "abc"}}},
    {"Backspace in the middle blanks the freed cell", 1, 1, "abcd\x02\x02\b\r", "acd", 1, 4,
     {{1, "acd"}}},
    {"Backspace at the start does nothing", 1, 1, "ab\x01\b\r", "ab", 1, 3, {{1, "ab"}}},
    {"Delete at the edit position", 1, 1, "abcd\x01\x04\x04\r", "cd", 1, 3, {{1, "cd"}}},
    {"Delete at the end does nothing", 1, 1, "ab\x04\r", "ab", 1, 3, {{1, "ab"}}},
    {"Right stops at the end", 1, 1, "ab\x02\x06\x06\x06" "c\r", "abc", 1, 4, {{1, "abc"}}},
    {"Left stops at the start", 1, 1, "ab\x02\x02\x02" "c\r", "cab", 1, 4, {{1, "cab"}}},
    {"Escape clears the line", 4, 3, "abcdef\x1bxy\r", "xy", 4, 5, {{4, "  xy"}}},
    {"function keys are ignored", 1, 1, "a\x0f" "b\r", "ab", 1, 3, {{1, "ab"}}},
    {"Enter in the middle puts the cursor after the text", 1, 1, "abc\x01\r", "abc", 1, 4,
     {{1, "abc"}}},
    {"code page 437 bytes are kept", 1, 1, "\x81\xdb\xff\r", "\x81\xdb\xff", 1, 4,
     {{1, "\x81\xdb\xff"}}},
    {"wraps at column 80", 3, 75, "0123456789\r", "0123456789", 4, 5,
     {{3, std::string(74, ' ') + "012345"}, {4, "6789"}}},
    {"filling the row leaves the wrap pending", 1, 78, "abc\r", "abc", 1, 81,
     {{1, std::string(77, ' ') + "abc"}, {2, ""}}},
    {"a prompt that filled its row", 5, 81, "ab\r", "ab", 6, 3, {{5, ""}, {6, "ab"}}},
    {"deleting back across the wrap", 3, 79, "abcd\b\b\b\r", "a", 3, 80,
     {{3, std::string(78, ' ') + "a"}, {4, ""}}},
};

TEST(LineEditorTest, EditingKeys) {
  for (const EditCase& c : kEditCases) {
    base::ScreenModel screen;
    screen.PlaceCursor(c.start_row, c.start_col);
    KeyListTerminal terminal(Keys(c.keys));
    EXPECT_EQ(c.text, EditLine(screen, terminal)) << c.name;
    EXPECT_EQ(c.row, screen.row()) << c.name;
    EXPECT_EQ(c.col, screen.col()) << c.name;
    const std::vector<std::string> rows = ScreenRows(screen);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(text, rows[row - 1]) << c.name << " row " << row;
    EXPECT_EQ(0, terminal.beeps_) << c.name;
    EXPECT_EQ(0, terminal.waits_) << c.name << ": the caller begins the wait, not the editor";
  }
}

TEST(LineEditorTest, ControlBytesAreIgnored) {
  base::ScreenModel screen;
  // Bytes 1, 7, 31 and 9 stand between the two letters. All are below 32, so none may enter the
  // text or take a cell, and the cursor ends at column 3.
  ScriptedTerminal terminal("a\x01\x07\x1f\tb\r");
  EXPECT_EQ("ab", EditLine(screen, terminal));
  EXPECT_EQ("ab", ScreenRows(screen)[0]);
  EXPECT_EQ(3, screen.col());
}

TEST(LineEditorTest, EchoUsesTheCurrentAttribute) {
  base::ScreenModel screen;
  screen.SetAttr(base::kAttrInverse);
  ScriptedTerminal terminal("ab\r");
  EditLine(screen, terminal);
  EXPECT_EQ(base::kAttrInverse, screen.At(1, 1).attr);
  EXPECT_EQ(base::kAttrInverse, screen.At(1, 2).attr);
  // The cell after the text keeps its old attribute: the echo colours no more than it writes.
  EXPECT_EQ(base::kAttrNormal, screen.At(1, 3).attr);
}

TEST(LineEditorTest, TheCursorFollowsEveryKey) {
  // Each ReadKey sees the cursor where the next key acts.
  struct Probe : KeyListTerminal {
    using KeyListTerminal::KeyListTerminal;
    Key ReadKey(const base::ScreenModel& s) override {
      // Recorded before the key is handed over, so entry n is the cursor that key n meets.
      seen.emplace_back(s.row(), s.col());
      return KeyListTerminal::ReadKey(s);
    }
    std::vector<std::pair<int, int>> seen;
  };
  base::ScreenModel screen;
  screen.PlaceCursor(1, 79);
  Probe terminal(Keys("abc\x02\x02\x01\r"));
  EditLine(screen, terminal);
  // From column 79, a and b fill the row and leave the cursor at 81, then c wraps to 2,1 with the
  // cursor after it. Left goes onto c at 2,1, Left again onto b at 1,80, and Home onto a at 1,79,
  // where Enter is read.
  const std::vector<std::pair<int, int>> expected = {
      {1, 79}, {1, 80}, {1, 81}, {2, 2}, {2, 1}, {1, 80}, {1, 79}};
  EXPECT_EQ(expected, terminal.seen);
}

TEST(LineEditorTest, TheStartFollowsTheScroll) {
  base::ScreenModel screen;
  screen.MoveTo(23, 1);
  screen.Write("above");
  screen.MoveTo(24, 70);
  screen.Write("name: ");  // the cursor at 24,76
  // Letters a to e fill columns 76 to 80 and f scrolls the screen, so the line now starts on row
  // 23. Home and Z must redraw from there: Zabcd ends row 23, efghij takes six cells of row 24,
  // and no second scroll follows.
  KeyListTerminal terminal(Keys("abcdefghij\x01Z\r"));
  EXPECT_EQ("Zabcdefghij", EditLine(screen, terminal));
  EXPECT_EQ(1u, screen.scrolls());
  const std::vector<std::string> rows = ScreenRows(screen);
  EXPECT_EQ("above", rows[21]);
  EXPECT_EQ(std::string(69, ' ') + "name: Zabcd", rows[22]);
  EXPECT_EQ("efghij", rows[23]);
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(7, screen.col());
}

TEST(LineEditorTest, EscapeAfterAScrollClearsTheWholeLine) {
  base::ScreenModel screen;
  screen.MoveTo(24, 75);
  // The ten digits scroll once, so the start moves from row 24 to 23. Escape has to blank ten
  // cells over both rows from the moved start, and Q then lands at 23,75.
  KeyListTerminal terminal(Keys("0123456789\x1bQ\r"));
  EXPECT_EQ("Q", EditLine(screen, terminal));
  const std::vector<std::string> rows = ScreenRows(screen);
  EXPECT_EQ(std::string(74, ' ') + "Q", rows[22]);
  EXPECT_EQ("", rows[23]);
  EXPECT_EQ(23, screen.row());
  EXPECT_EQ(76, screen.col());
}

TEST(LineEditorTest, LongLinesAreRefusedWithABeep) {
  base::ScreenModel screen;
  screen.MoveTo(1, 1);
  // Of 258 x bytes the last three are refused, one beep each. Backspace brings the line down to
  // 254, so the y fits again as byte 255.
  ScriptedTerminal terminal(std::string(kMaxLineLength + 3, 'x') + "\b" + "y\r");
  const std::string line = EditLine(screen, terminal);
  EXPECT_EQ(std::string(kMaxLineLength - 1, 'x') + "y", line);
  EXPECT_EQ(3, terminal.beeps());
  // 255 bytes from column 1: three full rows and 15 on the fourth.
  EXPECT_EQ(4, screen.row());
  EXPECT_EQ(16, screen.col());
}

TEST(LineEditorTest, RunningOutOfInputEndsTheEntry) {
  base::ScreenModel screen;
  ScriptedTerminal terminal("abc");
  EXPECT_THROW(EditLine(screen, terminal), EndOfInput);
}

}  // namespace
}  // namespace screen
