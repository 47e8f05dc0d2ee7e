// quorbix-db: builds, checks, exports, lays out and searches a database from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "platform/descriptor_output.h"
#include "platform/executable_path.h"
#include "platform/removed_at_signal.h"
#include "platform/signals.h"
#include "quorbix_db/commands.h"

int main(int argc, char** argv) {
  platform::KeepExitCheckStoppable();
  // An interrupted command leaves no new file of its own behind.
  platform::RemoveUnfinishedReplacementsAtSignals();
  std::ios::sync_with_stdio(false);
  // Standard output keeps the cause of a failed write: a reader that went away ends the tool
  // quietly as SIGPIPE ends a filter; any other failure is reported, whatever the command.
  platform::DescriptorOutput standard_output(platform::StandardOutputDescriptor());
  std::ostream out(&standard_output);
  dbtools::ToolHost host;
  host.executable_dir = platform::ExecutableDir();
  host.progress_terminal = platform::StandardErrorIsTerminal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = dbtools::RunCommand(args, host, out, std::cerr);
  if (standard_output.Flush()) return status;
  if (standard_output.reader_gone()) return platform::ReaderGoneStatus();
  std::cerr << "quorbix-db: standard output: " << platform::ErrorText(standard_output.error())
            << "\n";
  return dbtools::kExitError;
}
