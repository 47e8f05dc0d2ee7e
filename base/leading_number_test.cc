#include "base/leading_number.h"

#include <gtest/gtest.h>

namespace base {
namespace {

struct NumberCase {
  const char* text;
  long value;
};

TEST(LeadingNumberTest, DecimalDigitsFromTheStart) {
  const NumberCase cases[] = {
      {"45", 45},   {"05", 5},     {"00", 0},   {"5x", 5},     {"12-", 12},  {"1.", 1},
      {"1-.5", 1},  {"234 5", 234}, {" 7", 7},  {"  12)", 12}, {"", 0},      {" ", 0},
      {"x5", 0},    {"--", 0},     {"\xff\x01", 0}, {"\t5", 0},  // only blanks are skipped
      // No sign and no point: the text begins with no digit.
      {"-1", 0},    {"-12", 0},    {"+3", 0},   {"+5", 0},     {".7", 0},    {".5", 0},
      {"- 5", 0},   {"-", 0},
      // Digits beyond any page or year saturate instead of overflowing.
      {"1000000000", 1000000000},  {"1000000001", 1000000000},
      {"99999999999999999999", 1000000000},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(c.value, LeadingNumber(c.text)) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace base
