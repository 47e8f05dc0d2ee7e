/*
 * Runs tables of inputs and expected results through the text functions, and works out the
 * accented pairs a second time from the Unicode values of the code page's glyphs. That second way
 * does not use the pair list, so a wrong or missing entry there shows.
 */
#include "base/text.h"

#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/cp437.h"

namespace base {
namespace {

TEST(SliceTest, TakesWhatLiesInsideTheText) {
  struct Case {
    const char* text;
    long pos;
    long length;
    const char* slice;
  };
  const Case kCases[] = {
      {"IT7582", 2, 2, "75"},   {"IT7582", 4, 2, "82"},  {"IT75", 4, 2, ""},  // past the end
      {"IT758", 4, 2, "8"},     {"IT7582", 0, 99, "IT7582"},                  // cut short
      {"IT7582", -1, 2, ""},    {"IT7582", 1, 0, ""},    {"IT7582", 1, -3, ""},
      {"", 0, 1, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.slice, Slice(c.text, c.pos, c.length)) << c.text << " " << c.pos << " " << c.length;
  }
}

TEST(NumberTextTest, LeadingBlankOrMinusAppendedOrMade) {
  // The two limits of long have 19 digits, which with the blank or "-" fill a NumberRoom to its
  // last byte.
  const std::pair<long, const char*> kCases[] = {
      {0, " 0"},   {7, " 7"},           {23, " 23"},
      {-1, "-1"},  {-32768, "-32768"},  {32767, " 32767"},
      {1000000000, " 1000000000"},
      {std::numeric_limits<long>::min(), "-9223372036854775808"},
      {std::numeric_limits<long>::max(), " 9223372036854775807"},
  };
  for (const auto& [value, text] : kCases) {
    EXPECT_EQ(text, NumberText(value)) << value;
    // Starts with text in the string, to show that appending keeps what is there.
    std::string appended = "  total pages:";
    AppendNumberText(value, &appended);
    EXPECT_EQ(std::string("  total pages:") + text, appended) << value;
  }
}

// The pairs are exactly the code page's letters of Latin-1 that it holds in both cases.
TEST(AccentedLettersTest, PairTheCodePagesSmallAndCapitalLetters) {
  int pairs = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    const char32_t glyph = Cp437ToUnicode(byte);
    // In Latin-1 the small letters from 0xE0 to 0xFE stand 0x20 above their capitals: é is 0xE9
    // and É 0xC9. 0xF7 is the division sign, and the capital of ÿ (0xFF) lies outside Latin-1.
    const bool small_latin = glyph >= 0xE0 && glyph <= 0xFE && glyph != 0xF7;
    const std::optional<uint8_t> capital =
        small_latin ? UnicodeToCp437(glyph - 0x20) : std::nullopt;
    EXPECT_EQ(capital.value_or(byte), AccentedCapital(byte)) << b;
    if (capital) {
      ++pairs;
      EXPECT_EQ(byte, AccentedSmall(*capital)) << b;
      EXPECT_TRUE(IsSmallAccented(byte)) << b;
      EXPECT_FALSE(IsSmallAccented(*capital)) << b;
    } else if (AccentedSmall(byte) == byte) {
      // Reached by bytes in no pair. The capital of a pair is passed over here because it was
      // checked along with its small letter.
      EXPECT_FALSE(IsSmallAccented(byte)) << b;
    }
  }
  EXPECT_EQ(8, pairs);
  for (int b = 0; b < 0x80; ++b) {  // ASCII is no part of them
    EXPECT_EQ(b, AccentedCapital(static_cast<uint8_t>(b)));
    EXPECT_EQ(b, AccentedSmall(static_cast<uint8_t>(b)));
  }
}

TEST(AccentedLettersTest, FullCapitalsAndSameLetters) {
  struct Case {
    const char* a;
    const char* b;
    const char* full_capitals_of_a;
    bool same;
  };
  // The literal with 0x87 is split because the "a" after it would be read as one more hex digit.
  const Case kCases[] = {
      {"M\x81ller", "M\x9aLLER", "M\x9aLLER", false},  // a to z compare as they are
      {"M\x81LLER", "M\x9aLLER", "M\x9aLLER", true},
      {"M\x9aLLER", "M\x81LLER", "M\x9aLLER", true},
      {"\x87" "a\x91\xa4", "\x80" "a\x92\xa5", "\x80" "A\x92\xa5", true},
      {"\x8a", "\x90", "\x8a", false},               // è has no capital in the code page
      {"\xe1", "SS", "\xe1", false},                  // nor has ß
      {"SMITH", "SMITH", "SMITH", true},
      {"SMITH", "SMITHS", "SMITH", false},
      {"", "", "", true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.full_capitals_of_a, ToFullCapitals(c.a)) << c.a;
    EXPECT_EQ(c.same, SameLetters(c.a, c.b)) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace base
