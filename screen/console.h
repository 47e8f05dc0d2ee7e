// The screen and the keyboard as the program's prompts and messages use them: writing at the
// cursor, the two clears, the colour pairs, the saved cursor, and the keyboard entry forms.
// Everything here goes to the screen only; result lines go through Output.
#ifndef QUORBIX_SCREEN_CONSOLE_H_
#define QUORBIX_SCREEN_CONSOLE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/screen_model.h"
#include "platform/terminal.h"

namespace screen {

inline constexpr std::string_view kRedo = "Redo from start";

// Splits one typed line into items at commas: leading blanks and tabs skipped, trailing blanks
// removed; an item that starts with a double quote runs to the closing quote and may hold
// commas. Returns nullopt-like false when the text after a closing quote is not blank.
bool SplitItems(std::string_view line, std::vector<std::string>* items);
// A whole number as the numeric prompts take it: empty gives 0; nullopt-like false for text
// that is not a number or does not fit 16 bits.
bool ParseNumber(std::string_view item, int* value);

class Console {
 public:
  Console(base::ScreenModel& screen, platform::Terminal& terminal);

  base::ScreenModel& screen() { return screen_; }
  platform::Terminal& terminal() { return terminal_; }

  void Write(std::string_view text) { screen_.Write(text); }
  void LineEnd() { screen_.LineEnd(); }
  void MoveTo(int row, int col) { screen_.MoveTo(row, col); }
  void ClearText() { screen_.ClearText(); }
  void ClearAll() { screen_.ClearAll(); }

  // The colour pairs, chosen by the reverse-video flag of the configuration.
  void set_reverse_video(bool on) { reverse_video_ = on; }
  bool reverse_video() const { return reverse_video_; }
  void NormalColours();     // 7 (or 112 in reverse video)
  void HighlightColours();  // 112 (or 7)
  void MoreColours();       // 240 (or 135): the blinking " more " prompt
  uint8_t normal_attr() const;
  uint8_t highlight_attr() const;

  // One slot shared by every user; each save overwrites the previous one.
  void SaveCursor();
  void RestoreCursor();

  // Keyboard entry. Each prompt writes its text at the cursor and reads one item; a line with
  // more items (a comma outside quotes) writes "Redo from start" on a line of its own and asks
  // again. Question prompts add "? ". Plain and question prompts end the screen line after
  // Enter; same-line prompts leave the cursor just after the answer.
  std::string QuestionPrompt(std::string_view text);
  std::string PlainPrompt(std::string_view text);
  std::string SameLinePrompt(std::string_view text);
  int PlainNumber(std::string_view text);     // empty gives 0; text that is not a number: Redo
  int SameLineNumber(std::string_view text);
  // The line exactly as typed, commas, quotes and blanks included; the line ends after Enter.
  std::string WholeLine(std::string_view text);

  uint8_t WaitKey();        // single-key wait, no echo; extended keys give 0
  bool TakeWaitingKey();    // key test: true when a key was waiting, which is discarded
  int KeyTestStride() const;  // a scan makes the key test before every so many records
  // Ends the program's command as an interrupt does when Ctrl-C was typed or a terminating
  // signal came (platform::Interrupted); other keys typed stay for the next wait.
  void CheckInterrupt() { terminal_.CheckInterrupt(screen_); }

  // What has been written to the output file must be in the file before the user sees a wait:
  // the flush runs (only_if_due false) before every keyboard wait and after a key test that
  // found a key, and (only_if_due true) at every other key test. Its failures pass through.
  void set_output_flush(std::function<void(bool only_if_due)> flush) {
    output_flush_ = std::move(flush);
  }
  void Beep() { terminal_.Beep(); }

 private:
  enum class Form { kQuestion, kPlain, kSameLine };
  std::string ReadItem(std::string_view text, Form form);
  int ReadNumber(std::string_view text, Form form);
  std::string ReadRawLine(std::string_view text, Form form);

  void FlushOutput(bool only_if_due) {
    if (output_flush_) output_flush_(only_if_due);
  }

  base::ScreenModel& screen_;
  platform::Terminal& terminal_;
  std::function<void(bool)> output_flush_;
  bool reverse_video_ = false;
  int saved_row_ = 1;
  int saved_col_ = 1;
};

}  // namespace screen

#endif  // QUORBIX_SCREEN_CONSOLE_H_
