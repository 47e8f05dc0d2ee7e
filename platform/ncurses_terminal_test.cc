/*
 * Checks the input, colour and window-size helpers as plain functions: no test opens curses or
 * needs a real terminal, and the tests share no state, so they can run in any order. Most are
 * tables of cases run through one loop, each row carrying the text that names it in a failure. The
 * decoder cases start from raw bytes and the key cases from codes already decoded, so the two
 * stages are pinned down separately.
 */
#include "platform/ncurses_terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

// key and ch count only when kind is kKey. Rows of another kind still have to fill them, and hold
// kChar and 0 there without being compared.
struct KeyMapCase {
  const char* name;
  bool function_key;
  uint32_t code;
  CursesInput::Kind kind;
  Key::Kind key;
  uint8_t ch;
};

using In = CursesInput::Kind;
using K = Key::Kind;

// function_key decides how code is read, since the two number ranges overlap: 0x104 is A with
// ogonek as a character, but KEY_LEFT as a curses code. Capitals that code page 437 lacks fall
// back to a glyph it has, so U acute (0xDA) becomes the small u acute, byte 0xA3.
const KeyMapCase kKeyMapCases[] = {
    {"LF", false, 10, In::kKey, K::kEnter, 0},
    {"CR", false, 13, In::kKey, K::kEnter, 0},
    {"KEY_ENTER", true, KEY_ENTER, In::kKey, K::kEnter, 0},
    {"KEY_BACKSPACE", true, KEY_BACKSPACE, In::kKey, K::kBackspace, 0},
    {"DEL", false, 127, In::kKey, K::kBackspace, 0},
    {"Ctrl-H", false, 8, In::kKey, K::kBackspace, 0},
    {"KEY_DC", true, KEY_DC, In::kKey, K::kDelete, 0},
    {"KEY_LEFT", true, KEY_LEFT, In::kKey, K::kLeft, 0},
    {"KEY_RIGHT", true, KEY_RIGHT, In::kKey, K::kRight, 0},
    {"KEY_HOME", true, KEY_HOME, In::kKey, K::kHome, 0},
    {"KEY_END", true, KEY_END, In::kKey, K::kEnd, 0},
    {"keypad Home", true, KEY_A1, In::kKey, K::kHome, 0},
    {"keypad End", true, KEY_C1, In::kKey, K::kEnd, 0},
    {"Esc", false, 27, In::kKey, K::kEscape, 0},
    {"F1", true, static_cast<uint32_t>(KEY_F(1)), In::kKey, K::kExtended, 0},
    {"F12", true, static_cast<uint32_t>(KEY_F(12)), In::kKey, K::kExtended, 0},
    {"KEY_UP", true, KEY_UP, In::kKey, K::kExtended, 0},
    {"KEY_NPAGE", true, KEY_NPAGE, In::kKey, K::kExtended, 0},
    {"KEY_IC", true, KEY_IC, In::kKey, K::kExtended, 0},
    {"KEY_RESIZE", true, KEY_RESIZE, In::kResize, K::kChar, 0},
    {"KEY_MOUSE", true, KEY_MOUSE, In::kIgnored, K::kChar, 0},
    {"Ctrl-C leaves like SIGINT", false, 3, In::kInterrupt, K::kChar, 0},
    {"a letter", false, 'a', In::kKey, K::kChar, 'a'},
    {"blank", false, ' ', In::kKey, K::kChar, ' '},
    {"tab reaches the prompt as a byte", false, 9, In::kKey, K::kChar, 9},
    {"u umlaut", false, 0xFC, In::kKey, K::kChar, 0x81},
    {"full block", false, 0x2588, In::kKey, K::kChar, 0xDB},
    {"sharp s", false, 0xDF, In::kKey, K::kChar, 0xE1},
    {"no-break space", false, 0xA0, In::kKey, K::kChar, 0xFF},
    {"U acute, lacking, as its small form", false, 0xDA, In::kKey, K::kChar, 0xA3},
    {"E grave, lacking, as its small form", false, 0xC8, In::kKey, K::kChar, 0x8A},
    {"O stroke, lacking in both cases, as O", false, 0xD8, In::kKey, K::kChar, 'O'},
    {"C1 control", false, 0x85, In::kIgnored, K::kChar, 0},
    {"a Chinese character stands for nothing: refused", false, 0x4E2D, In::kRefused, K::kChar, 0},
    {"emoji", false, 0x1F600, In::kRefused, K::kChar, 0},
    {"Ctrl-Z, the susp key, suspends", false, 26, In::kSuspend, K::kChar, 0},
    // A character code equal to a KEY_* value is still a character.
    {"character 0x104", false, 0x104, In::kKey, K::kChar, 'A'},
};

TEST(NcursesTerminalTest, KeyMap) {
  for (const KeyMapCase& c : kKeyMapCases) {
    // 26 is passed as the susp byte, which is why the Ctrl-Z row expects kSuspend; with another
    // susp byte that row would be an ordinary key.
    const CursesInput input = MapCursesInput(c.function_key, c.code, 26);
    EXPECT_EQ(c.kind, input.kind) << c.name;
    if (c.kind == In::kKey) {
      EXPECT_EQ(c.key, input.key.kind) << c.name;
      EXPECT_EQ(c.ch, input.key.ch) << c.name;
    }
  }
}

TEST(NcursesTerminalTest, ACharacterOfSeveralLettersIsSeveralKeys) {
  // The first byte goes into key and the rest into more, so both must be read to get the whole
  // character.
  const CursesInput oe = MapCursesInput(false, 0x152, 26);  // the ligature OE
  ASSERT_EQ(In::kKey, oe.kind);
  EXPECT_EQ('O', oe.key.ch);
  EXPECT_EQ("E", oe.more);
  const CursesInput euro = MapCursesInput(false, 0x20AC, 26);  // no glyph: its nearest letters
  ASSERT_EQ(In::kKey, euro.kind);
  // Joins key and more before comparing: 'E' from key.ch plus "UR" from more gives "EUR".
  EXPECT_EQ(std::string("EUR"), std::string(1, static_cast<char>(euro.key.ch)) + euro.more);
}

TEST(NcursesTerminalTest, TheSuspendKeyIsTheTerminalsOwn) {
  // (susp key, byte typed, what it is)
  const struct {
    // Comes from the terminal's settings, so byte 26 has no fixed meaning: it suspends in the
    // first row and is a plain key in the third. Byte 3 interrupts whatever the susp byte is.
    int suspend_key;
    uint32_t code;
    CursesInput::Kind kind;
  } kCases[] = {
      {26, 26, In::kSuspend},
      {25, 25, In::kSuspend},            // stty susp ^Y
      {25, 26, In::kKey},                // Ctrl-Z is then a byte like others
      {kNoSuspendKey, 26, In::kKey},     // stty susp undef
      {26, 3, In::kInterrupt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.kind, MapCursesInput(false, c.code, c.suspend_key).kind)
        << "susp " << c.suspend_key << " byte " << c.code;
  }
  // A function key whose code equals the susp byte is still a function key.
  EXPECT_EQ(In::kKey, MapCursesInput(true, 26, 26).kind);
}

// For kNeedMore both code and length are expected to be 0: nothing is consumed until the sequence
// is whole or broken.
struct TypedCase {
  const char* name;
  std::string bytes;
  TypedChar::Kind kind;
  char32_t code;
  std::size_t length;
};

TEST(NcursesTerminalTest, TypedBytesAreDecodedByteByByte) {
  using T = TypedChar::Kind;
  // Some literals are split, as in "\xC3" "A", because a hex escape swallows every hex digit after
  // it and would take the A too. In the full block row, E2 96 88 gives 0x2000 + 0x580 + 0x08 =
  // 0x2588. A broken, overlong or surrogate sequence gives up its first byte alone, with length 1,
  // so the bytes after it are still there to decode.
  const TypedCase kCases[] = {
      {"ASCII", "A\x81", T::kCodePoint, 'A', 1},
      {"a stray continuation byte is its code page byte", "\x81" "BC", T::kByte, 0x81, 1},
      {"and so before Ctrl-C", "\x81\x03", T::kByte, 0x81, 1},
      {"u umlaut", "\xC3\xBC" "A", T::kCodePoint, 0xFC, 2},
      {"full block", "\xE2\x96\x88", T::kCodePoint, 0x2588, 3},
      {"emoji", "\xF0\x9F\x98\x80", T::kCodePoint, 0x1F600, 4},
      {"a lead byte waits for the rest", "\xC3", T::kNeedMore, 0, 0},
      {"three-byte lead, one continuation", "\xE2\x96", T::kNeedMore, 0, 0},
      {"a lead byte before ASCII", "\xC3" "A", T::kByte, 0xC3, 1},
      {"a lead byte before another lead", "\xE2\xC3\xBC", T::kByte, 0xE2, 1},
      {"broken in the third byte", "\xE2\x96" "A", T::kByte, 0xE2, 1},
      {"overlong", "\xC0\x80", T::kByte, 0xC0, 1},
      {"surrogate", "\xED\xA0\x80", T::kByte, 0xED, 1},
      {"beyond Unicode", "\xF5\x80\x80\x80", T::kByte, 0xF5, 1},
      {"a byte that begins nothing", "\xFF\xFE", T::kByte, 0xFF, 1},
  };
  for (const TypedCase& c : kCases) {
    const TypedChar typed = DecodeTypedBytes(c.bytes);
    EXPECT_EQ(c.kind, typed.kind) << c.name;
    EXPECT_EQ(c.code, typed.code) << c.name;
    EXPECT_EQ(c.length, typed.length) << c.name;
  }
}

TEST(NcursesTerminalTest, WindowSizeRequest) {
  // Lines come before columns here, in the call as in the sequence; SmallScreenNotice takes
  // columns first.
  EXPECT_EQ("\033[8;25;80t", WindowSizeRequest(25, 80));
  EXPECT_EQ("\033[8;24;132t", WindowSizeRequest(24, 132));
}

TEST(NcursesTerminalTest, AWindowIsAskedToGrowNeverToShrink) {
  // (size at start, size asked for; {0, 0}: nothing asked)
  const struct {
    // Fields are in the order lines, columns, so {24, 132} is a wide window. Each direction is
    // raised to its minimum on its own, giving {25, 132}.
    WindowSize now;
    WindowSize asked;
  } kCases[] = {
      {{24, 80}, {25, 80}},    // the usual terminal
      {{20, 60}, {25, 80}},
      {{24, 132}, {25, 132}},  // a wide window keeps its width
      {{40, 70}, {40, 80}},    // a tall one its height
      {{25, 80}, {0, 0}},
      {{60, 200}, {0, 0}},
  };
  for (const auto& c : kCases) {
    const std::optional<WindowSize> asked = SizeToAskFor(c.now);
    // value_or turns nullopt into {0, 0}, the table's mark for a window that is left as it is.
    EXPECT_EQ(c.asked, asked.value_or(WindowSize{})) << c.now.columns << "x" << c.now.lines;
  }
}

struct LookCase {
  uint8_t attr;
  bool colours;
  CursesLook look;
};

TEST(NcursesTerminalTest, AttributesToColourPairs) {
  // The high half of the byte holds blink and background, the low half the foreground. 240 is
  // 0xF0: blink set, background 7, foreground 0, hence A_BLINK with pair 2. 0x1E has background 1
  // and foreground 14, which is bright, hence A_BOLD with pair 2. Without colours the pair stays 0
  // and a non-black background shows as A_REVERSE.
  const LookCase cases[] = {
      {7, true, {0, 1}},
      {112, true, {0, 2}},
      {240, true, {static_cast<unsigned>(A_BLINK), 2}},
      {135, true, {static_cast<unsigned>(A_BLINK), 1}},
      {15, true, {static_cast<unsigned>(A_BOLD), 1}},       // bright white on black
      {0x1E, true, {static_cast<unsigned>(A_BOLD), 2}},     // yellow on blue: light background
      {7, false, {0, 0}},
      {112, false, {static_cast<unsigned>(A_REVERSE), 0}},
      {240, false, {static_cast<unsigned>(A_REVERSE | A_BLINK), 0}},
      {135, false, {static_cast<unsigned>(A_BLINK), 0}},
  };
  for (const LookCase& c : cases) {
    const CursesLook look = LookOfAttr(c.attr, c.colours);
    // int{} makes the message show the attribute as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(c.look.attrs, look.attrs) << "attr " << int{c.attr} << " colours " << c.colours;
    EXPECT_EQ(c.look.pair, look.pair) << "attr " << int{c.attr} << " colours " << c.colours;
  }
}

TEST(NcursesTerminalTest, AnyNoColorValueButTheEmptyOneTurnsColoursOff) {
  const struct {
    const char* value;
    // "0", "no" and a single blank still turn colours off: the value is tested for being empty,
    // not for its meaning.
    bool no_colour;
  } kCases[] = {{nullptr, false}, {"", false}, {"1", true}, {"0", true}, {"no", true}, {" ", true}};
  for (const auto& c : kCases) {
    EXPECT_EQ(c.no_colour, NoColourAsked(c.value)) << (c.value ? c.value : "unset");
  }
}

TEST(NcursesTerminalTest, SmallScreenNotice) {
  // Columns are the first argument, so 60 and 20 read as 60x20 in the text.
  EXPECT_EQ("Quorbix needs an 80x25 screen, this one is 60x20", SmallScreenNotice(60, 20));
}

}  // namespace
}  // namespace platform
