#include "screen/output_file.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/text.h"
#include "platform/errors.h"
#include "platform/file_identity.h"

namespace screen {

std::string TypedOutputName(std::string_view answer) {
  std::string name;
  std::string component;
  const auto take = [&] {
    name += platform::DropTrailingPoints(component);
    component.clear();
  };
  for (const char c : base::ToCapitals(answer)) {
    if (c == '/' || c == '\\') {
      take();
      name += c;
    } else {
      component += c;
    }
  }
  take();
  return name;
}

namespace {

// True when the answer names the file that is open already, by whatever spelling: it is
// used again, as the same name would be.
bool NamesTheOpenFile(const Output& output, const platform::Files& files,
                      const std::string& answer) {
  if (!output.file_open()) return false;
  try {
    const std::optional<platform::FileId> open = platform::IdOfPath(output.file()->host_path());
    return open && platform::IdOfPath(files.Resolve(answer)) == open;
  } catch (const platform::Failure&) {
    return false;  // no such file: not the open one
  }
}

// The file named by the answer, opened for appending and checked with the guard; nullptr
// when it is refused, its message written.
std::unique_ptr<platform::AppendFile> OpenAnswer(Console& console, platform::Files& files,
                                                 const std::string& answer,
                                                 std::optional<char> data_drive,
                                                 const ProtectedFiles& protected_files) {
  std::string refusal;
  try {
    platform::WriteGuard guard = protected_files ? protected_files() : platform::WriteGuard();
    // Nothing is written on the disk in the data drive, by whatever path or link it is reached.
    if (data_drive) {
      if (const std::optional<std::string> drive_dir = files.drives().HostDir(*data_drive)) {
        guard.CloseDirectory(*drive_dir);
      }
    }
    return files.OpenAppend(answer, guard);
  } catch (const platform::WriteRefused& refused) {
    if (refused.refusal == platform::WriteGuard::Refusal::kClosedDirectory) {
      refusal = std::string(1, *data_drive) + ": file not allowed";  // the one directory closed
    } else {
      refusal = "reserved name; pick another";
    }
  } catch (const platform::Failure& f) {
    if (f.code == platform::kPathNotFound) {
      refusal = "path not found";  // the directory does not exist
    } else if (f.code == platform::kFileAlreadyOpen) {
      refusal = "file in use; pick another";  // another run appends to it
    } else {
      // A directory, a FIFO or device, a file the user may not write, a name the host
      // refuses: a typed name is input, and a mistake in it asks again.
      refusal = "cannot write there; pick another";
    }
  }
  console.Write(refusal);
  console.LineEnd();
  return nullptr;
}

}  // namespace

void SelectOutputFile(Output& output, StatusLine& status, platform::Files& files,
                      std::optional<char> data_drive,
                      const std::vector<std::string>& reserved_names,
                      const ProtectedFiles& protected_files) {
  Console& console = output.console();
  for (;;) {
    console.LineEnd();
    console.Write("(RETURN to repeat last filename");
    console.Write(data_drive ? ")" : "; path names may be used)");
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
    answer = TypedOutputName(answer);
    if (data_drive && answer.size() >= 2 && answer[0] == *data_drive && answer[1] == ':') {
      console.Write(std::string(1, *data_drive) + ": file not allowed");
      console.LineEnd();
      continue;
    }
    if (answer == output.file_name()) break;  // already open
    if (answer.find(' ') != std::string::npos) {
      console.Write("no spaces allowed");
      console.LineEnd();
      continue;
    }
    if (std::find(reserved_names.begin(), reserved_names.end(), answer) != reserved_names.end()) {
      console.Write("reserved name; pick another");
      console.LineEnd();
      continue;
    }
    if (NamesTheOpenFile(output, files, answer)) break;
    std::unique_ptr<platform::AppendFile> file =
        OpenAnswer(console, files, answer, data_drive, protected_files);
    if (!file) continue;
    // Only now is the earlier file given up: its end mark written, it is closed.
    output.CloseFile();
    output.OpenFile(answer, std::move(file));
    break;
  }
  console.Write(output.file_name() + " opened for append");
  console.LineEnd();
}

}  // namespace screen
