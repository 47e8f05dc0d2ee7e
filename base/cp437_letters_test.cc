#include "base/cp437_letters.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/text.h"

namespace base {
namespace {

TEST(OtherCaseTest, LettersOfLatinOneAndExtendedA) {
  const struct {
    char32_t letter;
    char32_t other;
  } kCases[] = {
      {U'a', U'A'},           {U'Z', U'z'},           {U'\u00C0', U'\u00E0'},  // À à
      {U'\u00DE', U'\u00FE'},  // Þ þ
      {U'\u00FF', U'\u0178'},  {U'\u0178', U'\u00FF'},  // ÿ Ÿ
      {U'\u0100', U'\u0101'},  {U'\u0101', U'\u0100'},  // Ā ā
      {U'\u0130', U'i'},       {U'\u0131', U'I'},       // İ, ı
      {U'\u0139', U'\u013A'},  {U'\u013A', U'\u0139'},  // Ĺ ĺ: the capital at the odd one
      {U'\u0141', U'\u0142'},  {U'\u0148', U'\u0147'},  // Ł ł, ň Ň
      {U'\u014A', U'\u014B'},  {U'\u0152', U'\u0153'},  // Ŋ ŋ, Œ œ
      {U'\u0179', U'\u017A'},  {U'\u017E', U'\u017D'},  // Ź ź, ž Ž
      {U'\u017F', U'S'},                                 // the long s
      // No other case: ß, ĸ, ŉ, the signs among the letters, what is not a letter.
      {U'\u00DF', U'\u00DF'},  {U'\u0138', U'\u0138'},  {U'\u0149', U'\u0149'},
      {U'\u00D7', U'\u00D7'},  {U'\u00F7', U'\u00F7'},  {U'1', U'1'},
      {U'\u03C3', U'\u03C3'},  {U'\u0180', U'\u0180'},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(static_cast<uint32_t>(c.other), static_cast<uint32_t>(OtherCase(c.letter)))
        << "U+" << std::hex << static_cast<uint32_t>(c.letter);
  }
}

std::optional<std::string> Nearest(char32_t code_point) {
  if (code_point == U'\u00D8') return "O";
  if (code_point == U'\u0152') return "OE";
  return std::nullopt;
}

struct LettersCase {
  char32_t code_point;
  std::optional<std::string> bytes;  // with Nearest
  Cp437Letters::Way way;
};

TEST(LettersInCp437Test, OwnByteOtherCaseThenNearestLetters) {
  using Way = Cp437Letters::Way;
  const LettersCase kCases[] = {
      {U'a', "a", Way::kOwn},
      {U'\u00F1', "\xA4", Way::kOwn},                  // ñ
      {U'\u00D1', "\xA5", Way::kOwn},                  // Ñ
      {U'\u00DF', "\xE1", Way::kOwn},                  // ß
      {U'\u00DA', "\xA3", Way::kOtherCase},            // Ú as ú
      {U'\u00C8', "\x8A", Way::kOtherCase},            // È as è
      {U'\u0178', "\x98", Way::kOtherCase},            // Ÿ as ÿ
      {U'\u0131', "I", Way::kOtherCase},               // ı as I
      {U'\u00D8', "O", Way::kNearest},                 // Ø
      {U'\u0152', "OE", Way::kNearest},                // Œ
      {U'\u0141', std::nullopt, Way::kOwn},            // Ł: nearest knows none
  };
  for (const LettersCase& c : kCases) {
    const std::optional<Cp437Letters> letters = LettersInCp437(c.code_point, &Nearest);
    const std::string name = "U+" + std::to_string(static_cast<uint32_t>(c.code_point));
    ASSERT_EQ(c.bytes.has_value(), letters.has_value()) << name;
    if (!letters) continue;
    EXPECT_EQ(*c.bytes, letters->bytes) << name;
    EXPECT_EQ(c.way, letters->way) << name;
  }
  // Without nearest letters only the code page's own bytes and the other case.
  EXPECT_FALSE(LettersInCp437(U'\u00D8', nullptr).has_value());
  EXPECT_EQ("\xA3", LettersInCp437(U'\u00DA', nullptr)->bytes);
}

TEST(LettersInCp437Test, BothCasesOfALetterGiveOneStoredName) {
  // The form a name is stored in, whatever case each letter was typed in.
  for (char32_t c = 0xC0; c < 0x180; ++c) {
    const char32_t other = OtherCase(c);
    if (other == c) continue;
    const std::optional<Cp437Letters> a = LettersInCp437(c, nullptr);
    const std::optional<Cp437Letters> b = LettersInCp437(other, nullptr);
    ASSERT_EQ(a.has_value(), b.has_value()) << std::hex << static_cast<uint32_t>(c);
    if (a) {
      EXPECT_EQ(ToFullCapitals(a->bytes), ToFullCapitals(b->bytes))
          << std::hex << static_cast<uint32_t>(c);
    }
  }
}

TEST(LettersInCp437Test, TextFromOutside) {
  EXPECT_EQ("N\xA3\xA5" "EZ", Utf8ToCp437("N\xC3\x9A\xC3\x91" "EZ", nullptr));
  EXPECT_EQ("OE", Utf8ToCp437("\xC5\x92", &Nearest));
  EXPECT_EQ("ab", Utf8ToCp437("a\xE4\xB8\xAD" "b", &Nearest));  // stands for nothing: left out
  EXPECT_EQ("\xE9mile", Utf8ToCp437("\xE9mile", nullptr));      // not UTF-8: the byte itself
}

}  // namespace
}  // namespace base
