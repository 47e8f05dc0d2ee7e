// Row 25: the printer and file indicators, the status message, the progress of a long scan,
// " search completed ", and the abort question a key brings up during a scan.
#ifndef QUORBIX_SCREEN_STATUS_LINE_H_
#define QUORBIX_SCREEN_STATUS_LINE_H_

#include <string>
#include <string_view>

#include "screen/output.h"

namespace screen {

class StatusLine {
 public:
  explicit StatusLine(Output& output);

  enum class Indicator { kPrinter, kFile };  // " PRINT ON " at 59, " FILE ON " at 70
  // Writes the text at the indicator's column in the highlight colours, or blanks its width
  // when the text is empty.
  void ShowIndicator(Indicator which, std::string_view text);
  // The text at column 1 in the highlight colours, blanking the rest of a longer previous one.
  void ShowMessage(std::string_view text);
  // " percent completed: ##.# " for the data file at this index (0 to 154) of the file codes.
  void ShowProgress(int file_index);
  // Erases both indicators, shows " search completed " and waits for a key.
  void FinishSearch();
  // Before each record of a scan: a waiting key is taken and "abort(Y/N)" asked; "Y" abandons
  // the command, anything else continues. The terminal is asked only before every so many
  // records (its key test stride); the checks between cost a count.
  void AbortCheck() {
    if (--quiet_checks_ > 0) return;
    AbortCheckNow();
  }
  // How many of the coming abort checks ask nothing of the terminal: a scan may pass over as
  // many records after the one just checked, and then takes their checks with TakeQuietChecks.
  int QuietChecks() const { return quiet_checks_ - 1; }
  void TakeQuietChecks(int n) { quiet_checks_ -= n; }  // n no more than QuietChecks()

 private:
  void AbortCheckNow();

  Output& output_;
  int previous_length_ = 0;
  int quiet_checks_ = 1;  // abort checks left until the one that asks the terminal
};

// The progress text for a file index, exactly as written (25 characters).
std::string ProgressText(int file_index);

}  // namespace screen

#endif  // QUORBIX_SCREEN_STATUS_LINE_H_
