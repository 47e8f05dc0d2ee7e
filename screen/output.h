// Result lines: every line a command produces goes to the screen and, while the command's
// selection asked for it, to the printer and the output file. The screen copy is paged with a
// blinking " more " prompt after every 20th counted line. The output holds the one open output
// file, from its selection until another file is chosen or the program ends.
#ifndef QUORBIX_SCREEN_OUTPUT_H_
#define QUORBIX_SCREEN_OUTPUT_H_

#include <memory>
#include <string>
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
  // Flushes the output file before every keyboard wait of the console (Console::set_output_flush).
  Output(Console& console, platform::Printer& printer);
  ~Output();  // an output file still open is flushed and closed without its end mark
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Console& console() { return console_; }
  OutputSwitches& switches() { return switches_; }
  const Paging& paging() const { return paging_; }
  // The output file: name (in capitals, the "last filename") and file opened for appending.
  void OpenFile(std::string name, std::unique_ptr<platform::AppendFile> file);
  // Writes the end mark and closes the open file, if one is open; its name is forgotten.
  void CloseFile();
  // The lines written so far reach the open file, all of them or only those that have waited
  // long enough. A failure is the output's failure, as if the emit itself had failed.
  void FlushFile(bool only_if_due = false);
  bool file_open() const { return file_ != nullptr; }
  const std::string& file_name() const { return file_name_; }
  const platform::AppendFile* file() const { return file_.get(); }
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
  std::unique_ptr<platform::AppendFile> file_;
  std::string file_name_;
  OutputSwitches switches_;
  Paging paging_;
};

}  // namespace screen

#endif  // QUORBIX_SCREEN_OUTPUT_H_
