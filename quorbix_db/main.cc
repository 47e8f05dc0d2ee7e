// quorbix-db: builds, checks, exports, lays out and searches a database from the command line.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/executable_path.h"
#include "quorbix_db/commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  dbtools::ToolHost host;
  host.executable_dir = platform::ExecutableDir();
  host.progress_terminal = isatty(STDERR_FILENO) == 1;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = dbtools::RunCommand(args, host, std::cout, std::cerr);
  std::cout.flush();
  return std::cout.good() ? status : dbtools::kExitError;
}
