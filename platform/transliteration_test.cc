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

}  // namespace
}  // namespace platform
