// A progress bar on standard error for the commands that read the whole database, drawn only
// when standard error is a terminal and wiped when the command is done.
#ifndef QUORBIX_QUORBIX_DB_PROGRESS_BAR_H_
#define QUORBIX_QUORBIX_DB_PROGRESS_BAR_H_

#include <cstdint>
#include <ostream>

namespace dbtools {

class ProgressBar {
 public:
  ProgressBar(bool terminal, std::ostream& err) : terminal_(terminal), err_(err) {}
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Redraws the bar when done of total moves it by a mark.
  void Show(std::uintmax_t done, std::uintmax_t total);

 private:
  bool terminal_;
  std::ostream& err_;
  int drawn_ = -1;  // the marks drawn, -1 before the first
};

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_PROGRESS_BAR_H_
