#include "base/cp437.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace base {
namespace {

struct GlyphCase {
  uint8_t byte;
  char32_t glyph;
};

const GlyphCase kAnchors[] = {
    {0x00, U' '},       // byte 0 shows as a blank
    {0x01, U'\u263A'},  // smiley, not a control code
    {0x1A, U'\u2192'},  // arrow right, not the end-of-file byte
    {0x41, U'A'},
    {0x7F, U'\u2302'},  // the house, not DEL
    {0x81, U'\u00FC'},
    {0xB0, U'\u2591'},
    {0xBA, U'\u2551'},
    {0xC9, U'\u2554'},
    {0xCD, U'\u2550'},
    {0xDB, U'\u2588'},
    {0xE1, U'\u00DF'},
    {0xFF, U'\u00A0'},
};

TEST(Cp437Test, Anchors) {
  for (const GlyphCase& c : kAnchors) {
    EXPECT_EQ(static_cast<uint32_t>(c.glyph), static_cast<uint32_t>(Cp437ToUnicode(c.byte)))
        << "byte " << int{c.byte};
  }
}

TEST(Cp437Test, GlyphsOfBytes1To254AreAllDistinctAndPrintable) {
  std::set<char32_t> seen;
  for (int b = 1; b <= 0xFE; ++b) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b;
    EXPECT_GE(glyph, U' ') << "byte " << b << " is a control code";
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "byte " << b << " is a control code";
  }
}

TEST(Cp437Test, ReverseLookupFindsEveryByteButZero) {
  for (int b = 1; b < 256; ++b) {
    const std::optional<uint8_t> back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(b, *back) << "byte " << b;
  }
}

TEST(Cp437Test, ReverseLookupOfOtherCodePoints) {
  EXPECT_EQ(0x20, UnicodeToCp437(U' '));
  EXPECT_EQ(0xE1, UnicodeToCp437(U'\u03B2'));  // beta shares the sharp s
  EXPECT_EQ(std::nullopt, UnicodeToCp437(U'\u20AC'));   // euro sign: not in the code page
  EXPECT_EQ(std::nullopt, UnicodeToCp437(U'\u4E2D'));
  EXPECT_EQ(std::nullopt, UnicodeToCp437(U'\U0001F600'));
  EXPECT_EQ(std::nullopt, UnicodeToCp437(0x0A));  // control codes are keys, not characters
  EXPECT_EQ(std::nullopt, UnicodeToCp437(0x7F));
}

TEST(Cp437Test, Utf8Encoding) {
  EXPECT_EQ("A \xE2\x98\xBA\xC3\xBC\xE2\x95\x94\xE2\x96\x88\xC2\xA0",
            Cp437ToUtf8(std::string_view("A\x00\x01\x81\xC9\xDB\xFF", 7)));
  std::string out;
  AppendUtf8(U'\U0001F600', &out);
  EXPECT_EQ("\xF0\x9F\x98\x80", out);
}

// Text is converted eight plain ASCII bytes at a time where it can be: any other byte, at any
// place of a word, in runs long and short, gives its glyph as it does alone.
TEST(Cp437Test, TextConvertsAsItsBytesDoAlone) {
  for (int b = 0; b < 256; ++b) {
    for (std::size_t length : {7u, 8u, 9u, 16u, 17u}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(b);
        std::string expected;
        for (const char c : text) expected += Cp437ToUtf8(std::string(1, c));
        std::string out = "x";
        AppendCp437AsUtf8(text, &out);
        ASSERT_EQ("x" + expected, out) << "byte " << b << " at " << at << " of " << length;
      }
    }
  }
  // The edges of the plain range: 31, 32, 126, 127 in one word.
  EXPECT_EQ("\xE2\x96\xBC ~\xE2\x8C\x82" "abcd", Cp437ToUtf8("\x1f ~\x7f" "abcd"));
}

}  // namespace
}  // namespace base
