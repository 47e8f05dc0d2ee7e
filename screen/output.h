// Result lines: every line a command produces goes to the screen and, while the command's
// selection asked for it, to the printer and the output file. The screen copy is paged with a
// blinking " more " prompt after every 20th counted line.
#ifndef QUORBIX_SCREEN_OUTPUT_H_
#define QUORBIX_SCREEN_OUTPUT_H_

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

// Counted screen lines since the page began; every 20th counted line ends a page.
struct Paging {
  int line_counter = 0;
  bool force = false;  // pages even while printer or file output is on
};

class Output {
 public:
  Output(Console& console, platform::Printer& printer);

  Console& console() { return console_; }
  OutputSwitches& switches() { return switches_; }
  const Paging& paging() const { return paging_; }
  // The open output file, or nullptr; owned by the output file selection.
  void set_file(platform::AppendFile* file) { file_ = file; }
  // The user abandons the command: throws platform::ReturnToMenu marked as abandoned, which
  // the main menu loop answers by recording the disk needed as the disk in drive.
  [[noreturn]] void Abandon();

  // Paging: a new page begins with the next counted line (after a disk was changed, before a
  // table); or the next counted line ends the page with the " more " prompt.
  void StartPage();
  void PromptAfterNextLine();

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
};

}  // namespace screen

#endif  // QUORBIX_SCREEN_OUTPUT_H_
