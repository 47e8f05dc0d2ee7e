// For tests: the screen model's rows as texts.
#ifndef QUORBIX_BASE_TEST_SCREEN_ROWS_H_
#define QUORBIX_BASE_TEST_SCREEN_ROWS_H_

#include <string>
#include <vector>

#include "base/screen_model.h"

namespace base {

// The 25 rows of a screen, each without its trailing blanks.
inline std::vector<std::string> ScreenRows(const ScreenModel& screen) {
  std::vector<std::string> rows;
  for (int r = 1; r <= kRows; ++r) {
    std::string text = screen.RowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

}  // namespace base

#endif  // QUORBIX_BASE_TEST_SCREEN_ROWS_H_
