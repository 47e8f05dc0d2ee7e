#include "screen/output_file.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "platform/errors.h"
#include "platform/file_identity.h"

namespace screen {
namespace {

// True when the answer names an existing file that is one of the protected files.
bool ReachesProtectedFile(const platform::Files& files, const std::string& answer,
                          const ProtectedFiles& protected_files) {
  if (!protected_files) return false;
  std::string path;
  try {
    path = files.Resolve(answer);
  } catch (const platform::Failure&) {
    return false;  // no such file yet: opening it decides
  }
  return platform::IsOneOf(path, protected_files());
}

// True when the answer would put the file in the directory of the data-disk drive, by any
// path or symbolic link to it: the drive letter is refused there, and so is every other way
// into the disk in the drive (a file of it named like a data file would be read in place of
// the real one).
bool ReachesDataDrive(const platform::Files& files, const std::string& answer, char drive_letter) {
  const std::optional<std::string> drive_dir = files.drives().HostDir(drive_letter);
  if (!drive_dir) return false;
  std::string path;
  try {
    path = files.ResolveForCreate(answer);
  } catch (const platform::Failure&) {
    return false;  // no such directory, or not a file: opening decides
  }
  return platform::LiesIn(path, *drive_dir);
}

}  // namespace

void SelectOutputFile(Output& output, StatusLine& status, platform::Files& files, int disk_type,
                      char drive_letter, const std::vector<std::string>& reserved_names,
                      const ProtectedFiles& protected_files) {
  Console& console = output.console();
  for (;;) {
    console.LineEnd();
    console.Write("(RETURN to repeat last filename");
    console.Write(disk_type == 0 ? "; path names may be used)" : ")");
    console.LineEnd();
    std::string answer = console.SameLinePrompt("name for output file: ");
    console.Write(std::string(8, ' '));
    if (answer.empty()) {
      if (!output.file_name().empty()) break;  // the open file is used again
      console.LineEnd();
      output.switches().file = false;
      status.ShowIndicator(StatusLine::Indicator::kFile, "");
      return;
    }
    answer = base::ToCapitals(answer);
    if (disk_type != 0 && answer.size() >= 2 && answer[0] == drive_letter && answer[1] == ':') {
      console.Write(std::string(1, drive_letter) + ": file not allowed");
      console.LineEnd();
      continue;
    }
    if (answer == output.file_name()) break;  // already open
    if (answer.find(' ') != std::string::npos) {
      console.Write("no spaces allowed");
      console.LineEnd();
      continue;
    }
    if (std::find(reserved_names.begin(), reserved_names.end(), answer) != reserved_names.end() ||
        ReachesProtectedFile(files, answer, protected_files)) {
      console.Write("reserved name; pick another");
      console.LineEnd();
      continue;
    }
    if (disk_type != 0 && ReachesDataDrive(files, answer, drive_letter)) {
      console.Write(std::string(1, drive_letter) + ": file not allowed");
      console.LineEnd();
      continue;
    }
    output.CloseFile();
    try {
      output.OpenFile(answer, files.OpenAppend(answer));
    } catch (platform::Failure& f) {
      if (f.code == platform::kPathNotFound) {  // the directory does not exist: ask again
        console.Write("path not found");
        console.LineEnd();
        continue;
      }
      if (f.code == platform::kFileAlreadyOpen) {  // another run appends to it: ask again
        console.Write("file in use; pick another");
        console.LineEnd();
        continue;
      }
      f.operation = platform::Operation::kOutputFileOpen;
      throw;
    }
    break;
  }
  console.Write(output.file_name() + " opened for append");
  console.LineEnd();
}

}  // namespace screen
