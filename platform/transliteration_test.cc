// The nearest letters in code page 437 for characters it lacks, whatever the user's locale.
#include "platform/transliteration.h"

#include <locale.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

struct NearestCase {
  char32_t code_point;
  std::optional<std::string> nearest;
};

TEST(TransliterationTest, TheNearestLettersOrNone) {
  const NearestCase kCases[] = {
      {U'\u00F8', "o"},  {U'\u00D8', "O"},  {U'\u0141', "L"}, {U'\u0142', "l"},
      {U'\u0152', "OE"}, {U'\u0160', "S"},  {U'\u2014', "--"}, {U'\u4E2D', std::nullopt},
  };
  for (const char* locale : {"C", "C.UTF-8"}) {
    // The user's own locale does not matter.
    if (setlocale(LC_CTYPE, locale) == nullptr) continue;
    for (const NearestCase& c : kCases) {
      EXPECT_EQ(c.nearest, TransliterateToCp437(c.code_point))
          << locale << " U+" << std::hex << static_cast<unsigned>(c.code_point);
    }
  }
  setlocale(LC_CTYPE, "C");
}

// The one rule of every edge with the host's nearest letters: in the form a name is stored in,
// each letter of Latin-1 and Latin Extended-A is one way whatever its case.
TEST(TransliterationTest, CharactersInTheCodePage) {
  const NearestCase kCases[] = {
      {U'\u00FA', "\xA3"},  {U'\u00DA', "\xA3"},  // ú, Ú as ú
      {U'\u00D8', "O"},     {U'\u0141', "L"},     // Ø, Ł: nearest letters
      {U'\u0152', "OE"},    {U'\u00DE', "TH"},    // Œ, Þ
      {U'\u00A5', "\x9D"},  {U'\u20AC', "EUR"},   // the yen sign is in the code page
      {U'\u4E2D', std::nullopt},
  };
  for (const NearestCase& c : kCases) {
    EXPECT_EQ(c.nearest, CharacterInCp437(c.code_point))
        << "U+" << std::hex << static_cast<unsigned>(c.code_point);
  }
}

}  // namespace
}  // namespace platform
