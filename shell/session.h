// The running program's state: one instance for the whole run, made at start-up and passed by
// reference to every command.
#ifndef QUORBIX_SHELL_SESSION_H_
#define QUORBIX_SHELL_SESSION_H_

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/screen_model.h"
#include "database/data_files.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "help/help_channel.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "screen/disk_prompter.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/country_state.h"
#include "searches/name_list.h"
#include "searches/search_context.h"
#include "shell/config.h"

namespace shell {

// The command line split into at most three words, in capitals.
struct CommandLine {
  std::array<std::string, 3> words;
};

struct Session {
  Session(platform::Terminal& terminal, platform::Printer& printer, platform::Files& files)
      : terminal(terminal),
        printer(printer),
        files(files),
        console(screen, terminal),
        output(console, printer),
        status(output),
        disk_prompter(output),
        data(files, disk_prompter) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The host's parts.
  platform::Terminal& terminal;
  platform::Printer& printer;
  platform::Files& files;

  // Screen and output.
  base::ScreenModel screen;
  screen::Console console;
  screen::Output output;  // switches, paging, the output file
  screen::StatusLine status;
  screen::ConsoleDiskPrompter disk_prompter;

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

  // Database.
  database::Tables tables;
  database::DataFiles data;  // the data channel and the disks behind it
  database::Record record;   // the record storage: the five fields of the record last read

  // Searches.
  searches::NameList names;
  searches::CountryState country;  // the country search's requests and yearly counts

  // Help.
  help::HelpChannel help;

  // What the searches work with.
  searches::SearchContext search_context() {
    return {tables, data, record, output, status, console};
  }
};

}  // namespace shell

#endif  // QUORBIX_SHELL_SESSION_H_
