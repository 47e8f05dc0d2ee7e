// Result lines: every line a command produces goes to the screen and, while the command's
// selection asked for it, to the printer and the output file. The screen copy is paged with a
// blinking " more " prompt after every 20th counted line.
#ifndef QUORBIX_SCREEN_OUTPUT_H_
#define QUORBIX_SCREEN_OUTPUT_H_

#include <functional>
#include <string_view>

#include "screen/console.h"

namespace platform {
class AppendFile;
class Printer;
}  // namespace platform

namespace screen {

// The output switches of one command, off at every pass of the main menu.
struct OutputSwitches {
  bool printer = false;
  bool file = false;
};

// Counted screen lines since the counter was last set; 19 makes the next counted line end a
// page, 0 starts a new one.
struct Paging {
  int line_counter = 0;
  bool force = false;  // pages even while printer or file output is on
};

class Output {
 public:
  // Flushes the output file before every keyboard wait of the console (Console::set_output_flush).
  Output(Console& console, platform::Printer& printer);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Console& console() { return console_; }
  OutputSwitches& switches() { return switches_; }
  Paging& paging() { return paging_; }
  // The open output file, or nullptr; owned by the output file selection.
  void set_file(platform::AppendFile* file) { file_ = file; }
  // Writes what the output file holds back, all of it or only what has waited long enough. A
  // failure is the output's failure, as if the emit itself had failed.
  void FlushFile(bool only_if_due = false);
  // Runs before "N" at " more " (or "Y" to the abort question) returns to the main menu:
  // it records the disk needed as the disk in drive.
  void set_on_abandon(std::function<void()> hook) { on_abandon_ = std::move(hook); }
  void Abandon();  // runs the hook, then throws platform::ReturnToMenu

  // Screen, then printer, then file; no line end, nothing counted.
  void EmitText(std::string_view text);
  // Screen with a line end, count line, then printer and file with CR LF.
  void EmitLine(std::string_view text);
  // The paging step; may throw platform::ReturnToMenu ("N" at " more ").
  void CountLine();
  // A forced page break: counter 19, force on, count line, force off.
  void ForcePageBreak();
  // The same bytes to the printer and the file only, when they are on (table cells, totals).
  void CopyToPrinterAndFile(std::string_view text);

 private:
  Console& console_;
  platform::Printer& printer_;
  platform::AppendFile* file_ = nullptr;
  OutputSwitches switches_;
  Paging paging_;
  std::function<void()> on_abandon_;
};

}  // namespace screen

#endif  // QUORBIX_SCREEN_OUTPUT_H_
