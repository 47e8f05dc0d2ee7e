// quorbix-db: builds, checks, exports, lays out and searches a database from the command line.
#include <unistd.h>

#include <climits>
#include <iostream>
#include <string>
#include <vector>

#include "tools/quorbix_db/commands.h"

namespace {

std::string ExecutableDir() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  // For a program directly under the root, the slash itself is kept; otherwise the result would be
  // empty.
  return slash == std::string::npos ? "." : exe.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  dbtools::ToolHost host;
  host.executable_dir = ExecutableDir();
  host.progress_terminal = isatty(STDERR_FILENO) == 1;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = dbtools::RunCommand(args, host, std::cout, std::cerr);
  // Flushing first brings out late write errors, such as a full disk, which then override a
  // successful status.
  std::cout.flush();
  return std::cout.good() ? status : dbtools::kExitError;
}
