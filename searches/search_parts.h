// The parts a search works with, wired together once over a terminal, a printer and a file
// layer: the screen and its console, the result output, the status line, the disk prompt of the
// floppy configurations, the reference tables, the data files and the record storage. The
// running program's Session is made of them (and the shell's own pieces); the searches' tests
// make them over a terminal, printer and files of their own. The database tool needs none of
// the screen's parts: it makes only the tables, the data files and the record storage.
#ifndef QUORBIX_SEARCHES_SEARCH_PARTS_H_
#define QUORBIX_SEARCHES_SEARCH_PARTS_H_

#include "base/screen_model.h"
#include "database/data_files.h"
#include "database/disk_prompter.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "screen/disk_prompter.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/search_context.h"

namespace searches {

// The data files' request for a disk, answered on the screen.
class ScreenDiskPrompter : public database::DiskPrompter {
 public:
  explicit ScreenDiskPrompter(screen::Output& output) : prompt_(output) {}
  void AskForDisk(int disk, char drive_letter) override { prompt_.AskForDisk(disk, drive_letter); }

 private:
  screen::ConsoleDiskPrompter prompt_;
};

struct SearchParts {
  // terminal, printer and files must outlive the parts.
  SearchParts(platform::Terminal& terminal, platform::Printer& printer, platform::Files& files)
      : console(screen, terminal),
        output(console, printer),
        status(output),
        disk_prompter(output),
        data(files, disk_prompter) {
    data.channel().SetReadCheck({InterruptCheck, &console});
  }
  SearchParts(const SearchParts&) = delete;
  SearchParts& operator=(const SearchParts&) = delete;

  // What a search proper is called with; valid while the parts live.
  SearchContext context() { return {tables, data, record}; }

  base::ScreenModel screen;
  screen::Console console;
  screen::Output output;  // switches, paging, the output file
  screen::StatusLine status;
  ScreenDiskPrompter disk_prompter;
  database::Tables tables;
  database::DataFiles data;  // the data channel and the disks behind it
  database::Record record;   // the record storage: the five fields of the record last read

 private:
  // Between the reads of a search that asks no abort question (a scan sets its own check), so
  // that Ctrl-C ends the program inside a long field too.
  static void InterruptCheck(void* console) {
    static_cast<screen::Console*>(console)->CheckInterrupt();
  }
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_SEARCH_PARTS_H_
