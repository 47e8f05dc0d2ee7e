/*
 * Draws indicators, messages and scan progress on the status row, and asks the abort question
 * during a scan. The drawing methods save the cursor, leave the normal colours set and restore the
 * cursor, so result output carries on where it was. Messages and progress share previous_length_,
 * which tells the next message how much old text to blank.
 */
#include "screen/status_line.h"

#include <algorithm>
#include <string>

#include "base/rounding.h"
#include "base/text.h"

namespace screen {
namespace {
constexpr int kPrinterColumn = 59;
constexpr int kPrinterWidth = 10;  // " PRINT ON "
constexpr int kFileColumn = 70;
constexpr int kFileWidth = 9;      // " FILE ON "
// Must equal the size of ProgressText: 20 characters of label, 4 of number and a closing blank.
constexpr int kProgressLength = 25;
// 155 files shown as a percentage: (index + 1) / 1.5611, so the last file shows 99.3.
constexpr float kFilesPerPercent = 1.5611f;
}  // namespace

std::string ProgressText(int file_index) {
  const float percent = static_cast<float>(file_index + 1) / kFilesPerPercent;
  return " percent completed: " + base::FixedText(percent, 4, 1) + " ";
}

StatusLine::StatusLine(Output& output) : output_(output) {}

void StatusLine::ShowIndicator(Indicator which, std::string_view text) {
  Console& console = output_.console();
  const bool printer = which == Indicator::kPrinter;
  console.SaveCursor();
  console.MoveTo(base::kStatusRow, printer ? kPrinterColumn : kFileColumn);
  if (!text.empty()) {
    console.HighlightColours();
    console.Write(text);
    console.NormalColours();
  } else {
    console.NormalColours();
    console.Write(std::string(printer ? kPrinterWidth : kFileWidth, ' '));
  }
  console.RestoreCursor();
}

void StatusLine::ShowMessage(std::string_view text) {
  Console& console = output_.console();
  const int length = static_cast<int>(text.size());
  console.SaveCursor();
  // Going from 25 characters to 18 writes 7 blanks from column 19; an empty text blanks the whole
  // previous message.
  if (length < previous_length_) {
    console.MoveTo(base::kStatusRow, length + 1);
    console.NormalColours();
    console.Write(std::string(previous_length_ - length, ' '));
  }
  previous_length_ = length;
  console.MoveTo(base::kStatusRow, 1);
  console.HighlightColours();
  console.Write(text);
  console.NormalColours();
  console.RestoreCursor();
}

void StatusLine::ShowProgress(int file_index) {
  Console& console = output_.console();
  console.SaveCursor();
  console.MoveTo(base::kStatusRow, 1);
  console.HighlightColours();
  console.Write(ProgressText(file_index));
  console.NormalColours();
  console.RestoreCursor();
  previous_length_ = kProgressLength;
}

void StatusLine::FinishSearch() {
  output_.FlushFile();  // the search's lines are in the file before it is called completed
  ShowIndicator(Indicator::kPrinter, "");
  ShowIndicator(Indicator::kFile, "");
  ShowMessage(" search completed ");
  output_.console().WaitKey();
}

void StatusLine::AbortCheckNow() {
  Console& console = output_.console();
  // Rearmed before the question, so the count is set even when Abandon throws. A stride of 3 gives
  // two checks that just count, then one that asks; the floor of 1 keeps QuietChecks from going
  // negative.
  quiet_checks_ = std::max(1, console.KeyTestStride());
  if (!console.TakeWaitingKey()) return;
  const std::string answer = console.QuestionPrompt("abort(Y/N)");
  if (base::ToCapitals(answer) == "Y") output_.Abandon();
}

}  // namespace screen
