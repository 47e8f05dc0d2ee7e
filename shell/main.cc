// The program's entry: start-up in order, then the main menu loop.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/executable_path.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/menu_loop.h"
#include "shell/session.h"
#include "shell/usage.h"

int main(int argc, char** argv) {
  platform::KeepExitCheckStoppable();
  if (const std::optional<std::string> text = shell::InformationRequested(argc, argv)) {
    if (std::fputs(text->c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      std::perror("Quorbix: standard output");
      return 1;
    }
    return 0;
  }
  std::unique_ptr<platform::Terminal> terminal = platform::OpenTerminal();
  if (!terminal) return 2;
  std::unique_ptr<platform::Printer> printer = platform::MakeSpoolerPrinter(
      platform::kSpoolerTimeout, platform::PrintCharsetOfEnvironment());
  platform::Files files(platform::DriveMap(), platform::HostNames::kFromLocale);
  // The tables load with the session, after the failure handling (the menu loop) is ready to
  // take every later failure.
  auto session = std::make_unique<shell::Session>(*terminal, *printer, files);
  session->config.record = shell::StoredRecord();
  // The program file is the entry it was started by, in the directory it was started from: a
  // symbolic link there is the program file of that directory, never the file it leads to.
  const platform::StartPath start = platform::StartedFrom();
  session->executable_dir = start.dir;
  session->running_executable_file = [start] { return platform::RunningExecutableEntry(start); };
  session->command_line.words = shell::SplitCommandLine(shell::CommandTail(argc, argv));
  const int status = shell::RunMainMenu(*session);
  session.reset();
  terminal.reset();  // restores the terminal before the process ends
  return status;
}
