// The commands of quorbix-db, the program's companion for making, checking and searching a
// database from the command line.
#ifndef QUORBIX_QUORBIX_DB_COMMANDS_H_
#define QUORBIX_QUORBIX_DB_COMMANDS_H_

#include <ostream>
#include <string>
#include <vector>

namespace dbtools {

// What the commands learn from the host.
struct ToolHost {
  std::string executable_dir;   // where quorbix-db lies: the program is looked for beside it
  bool progress_terminal = false;  // standard error is a terminal: progress bars are drawn
};

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFaults = 1;  // faults found, nothing found, nothing written
constexpr int kExitError = 2;   // usage or a failure of the host

// Runs one command line (without the program name). Results go to out, faults and errors
// to err.
int RunCommand(const std::vector<std::string>& args, const ToolHost& host, std::ostream& out,
               std::ostream& err);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_COMMANDS_H_
