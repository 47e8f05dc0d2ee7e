#include "base/rounding.h"

#include <gtest/gtest.h>

namespace base {
namespace {

struct FixedCase {
  float value;  // single precision, as the program computes its means and percentages
  int width;
  int places;
  const char* text;
};

TEST(RoundingTest, ExactHalvesGoUp) {
  const FixedCase cases[] = {
      {17.0f / 8, 5, 2, " 2.13"},  // 2.125 exactly: the C library's format gives 2.12
      {1.0f / 8, 5, 2, " 0.13"},   // 0.125
      {3.0f / 8, 5, 2, " 0.38"},   // 0.375: the even neighbour is 0.38 as well
      {5.0f / 8, 5, 2, " 0.63"},
      {2.25f, 4, 1, " 2.3"},       // the progress pattern "##.#"
      {0.25f, 4, 1, " 0.3"},
      {0.75f, 4, 1, " 0.8"},
      {2.675f, 5, 2, " 2.67"},     // stored a little below 2.675: not a half
      {0.115f, 5, 2, " 0.12"},     // stored a little above 0.115
      {5.0f, 5, 2, " 5.00"},
      {9.5f, 5, 2, " 9.50"},
      {0.0f, 5, 2, " 0.00"},
      {99.995f, 5, 2, "100.00"},   // wider than the places: written whole
      {1.0f / 1.5611f, 4, 1, " 0.6"},
      {155.0f / 1.5611f, 4, 1, "99.3"},
      {-2.125f, 6, 2, " -2.13"},   // away from zero
      {12.5f, 1, 0, "13"},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(c.text, FixedText(c.value, c.width, c.places))
        << c.value << " in " << c.width << "." << c.places;
  }
}

TEST(RoundingTest, WholeNumbers) {
  const std::pair<double, double> cases[] = {
      {2.5, 3}, {3.5, 4}, {0.5, 1}, {-0.5, -1}, {-2.5, -3}, {2.4999, 2}, {7, 7}, {-7.2, -7},
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(rounded, RoundHalfUp(value)) << value;
}

}  // namespace
}  // namespace base
