#include "base/text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace base
