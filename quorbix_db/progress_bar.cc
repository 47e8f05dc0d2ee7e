/*
 * Redraws one terminal line in place, and only when the number of marks changes, so frequent calls
 * write little.
 */
#include "quorbix_db/progress_bar.h"

#include <string>

namespace dbtools {
namespace {

constexpr int kBarWidth = 40;

}  // namespace

ProgressBar::~ProgressBar() {
  // The longest line, at "100%", takes 1 + 40 + 2 + 4 = 47 columns, so 48 blanks cover it.
  if (terminal_ && drawn_ >= 0) err_ << "\r" << std::string(kBarWidth + 8, ' ') << "\r" << std::flush;
}

void ProgressBar::Show(std::uintmax_t done, std::uintmax_t total) {
  if (!terminal_) return;
  const int filled = total == 0 ? kBarWidth : static_cast<int>(done * kBarWidth / total);
  if (filled == drawn_) return;
  drawn_ = filled;
  const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
  err_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
       << percent << "%" << std::flush;
}

}  // namespace dbtools
