// quorbix-settings: the quorbix command's reader of the settings stored in program files, and
// the carrier of those settings into a newer program. Not a command for users: the quorbix
// command runs it for --show-config and --upgrade, with host paths.
//
//   quorbix-settings show FILE             the record stored in FILE, decoded
//   quorbix-settings upgrade PROGRAM FILE  FILE replaced by PROGRAM carrying FILE's record;
//                                          prints "replaced" or "unchanged"
//
// A program file is read only where its record lies, so that a file of any size costs a few
// kilobytes; only the new PROGRAM is read whole.
//
// Exit status: 0 done; 1 a file that is no program carrying a record, or a host failure;
// 2 usage.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/whole_file.h"
#include "shell/stored_settings.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "quorbix: %s\n", message.c_str());
  return 1;
}

int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("quorbix: standard output");
    return 1;
  }
  return 0;
}

std::string ReadProgram(const std::string& path) {
  platform::FileOwnership ownership;
  return platform::HostWholeFiles().Read(path, &ownership);
}

int Show(const std::string& path) {
  const std::optional<std::string> record = shell::RecordInFile(path);
  if (!record) return Fail(path + " carries no settings record");
  return Print(shell::DescribeRecord(*record));
}

int Upgrade(const std::string& program, const std::string& path) {
  const std::string image = ReadProgram(program);
  platform::Files files;
  switch (shell::CarryRecordInto(files, image, path)) {
    case shell::Carried::kReplaced: return Print("replaced\n");
    case shell::Carried::kUnchanged: return Print("unchanged\n");
    case shell::Carried::kNoRecordInFile: return Fail(path + " carries no settings record");
    case shell::Carried::kNoWindowInImage: return Fail(program + " has no place for settings");
    case shell::Carried::kUnderWay:
      return Fail("a reconfiguration of " + path + " is under way; try again later");
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  std::string where;
  try {
    if (command == "show" && argc == 3) {
      where = argv[2];
      return Show(argv[2]);
    }
    if (command == "upgrade" && argc == 4) {
      where = argv[3];
      return Upgrade(argv[2], argv[3]);
    }
  } catch (const platform::Failure& failure) {
    return Fail(where + ": " + platform::FailureReport(failure));
  }
  std::fputs("usage: quorbix-settings show FILE | upgrade PROGRAM FILE\n", stderr);
  return 2;
}
