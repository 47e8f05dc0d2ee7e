// The running program's state: one instance for the whole run, made at start-up and passed by
// reference to every command. Its screen, output, status line, disk prompt, tables, data files
// and record storage are the parts every search works with (searches::SearchParts); the rest is
// the shell's own and the help viewer's.
#ifndef QUORBIX_SHELL_SESSION_H_
#define QUORBIX_SHELL_SESSION_H_

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "help/help_channel.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "searches/search_parts.h"
#include "shell/config.h"

namespace shell {

// The command line split into at most three words, in capitals.
struct CommandLine {
  std::array<std::string, 3> words;
};

struct Session : searches::SearchParts {
  Session(platform::Terminal& terminal, platform::Printer& printer, platform::Files& files)
      : SearchParts(terminal, printer, files), terminal(terminal), printer(printer), files(files) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The host's parts.
  platform::Terminal& terminal;
  platform::Printer& printer;
  platform::Files& files;

  // Shell.
  Config config;
  CommandLine command_line;
  std::string executable_dir;   // the directory the running executable lies in
  std::string executable_name;  // the cover name's file name, while reconfiguring
  // Where the running program's own file is now, asked at each reconfiguration (another run may
  // have renamed it); nullopt when that cannot be told, and so in tests unless they say.
  std::function<std::optional<std::string>()> running_executable_file = [] {
    return std::optional<std::string>();
  };

  // Help.
  help::HelpChannel help;
};

}  // namespace shell

#endif  // QUORBIX_SHELL_SESSION_H_
