#include "shell/reconfigure.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "platform/errors.h"
#include "platform/host_paths.h"
#include "platform/program_directory.h"
#include "platform/write_target.h"
#include "shell/config.h"
#include "shell/executable_record.h"
#include "shell/session.h"

namespace shell {
namespace {

// What a run is told when another run's reconfiguration holds the program's directory.
constexpr char kUnderWay[] = " reconfiguration under way; try again later ";

// A cover name becomes a file name: besides the point (no extension), the blank and the colon
// (drive prefix), the path separators and the control characters are refused.
bool AcceptableCoverName(std::string_view answer) {
  for (char c : answer) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '.' || c == ' ' || c == ':' || c == '/' || c == '\\' || b < 32 || b == 127) {
      return false;
    }
  }
  return true;
}

// Marks every failure of a step with the step, for the recovery that tells them apart.
template <typename Step>
void Tagged(platform::Operation operation, Step step) {
  try {
    step();
  } catch (platform::Failure& failure) {
    failure.operation = operation;
    throw;
  }
}

// The new cover name goes into the working record only: the file gets its name in the one
// step at the end. True when a name was given.
bool ChangeCoverName(Session& session) {
  screen::Console& console = session.console;
  std::string& record = session.config.record;
  for (;;) {
    const std::string answer =
        console.PlainPrompt("  new name (8 or fewer characters with no extension): ");
    if (answer.empty()) return false;
    if (!AcceptableCoverName(answer)) continue;
    std::string cover_name = answer.substr(0, kCoverNameLength);
    cover_name.resize(kCoverNameLength, ' ');
    record.replace(kCoverNamePosition - 1, kCoverNameLength, cover_name);
    return true;
  }
}

void ChooseDisks(Session& session) {
  screen::Console& console = session.console;
  std::string& record = session.config.record;
  console.LineEnd();
  for (const char* line : {" select one of the following:", "   1) hard disk",
                           "   2) 5.25 inch 360K floppy (prompts for 5 data disks)",
                           "   3) 3.5 inch 720K floppy (prompts for 2 data disks)"}) {
    console.Write(line);
    console.LineEnd();
  }
  console.LineEnd();
  const int choice = console.PlainNumber(" selection: ");
  // The next data disk is asked for again, whatever the answer. on_data_disk goes too, so that
  // a missing data file on a hard disk is never taken for a wrong data disk.
  session.data.ForgetDisk();
  if (choice < 1 || choice > 3) return;
  record[kDiskTypePosition - 1] = "h52"[choice - 1];
  if (choice == 1) return;
  console.LineEnd();
  console.Write(" disk prompting is set for the ");
  console.Write(std::string(1, record[kDrivePosition - 1]));
  console.Write(": drive, but you may");
  console.LineEnd();
  const std::string drive = base::ToCapitals(
      console.PlainPrompt(" enter a new drive (A-F) if you wish to change this: "));
  if (!drive.empty() && drive[0] >= 'A' && drive[0] <= 'F') record[kDrivePosition - 1] = drive[0];
}

// The program file's other names in its directory that name program files (*.EXE): a rename
// killed between its link and its unlink (on a file system that renames only so) leaves one
// file under the old cover name's name and the new one's. The rewrite removes them, so that it
// leaves one program file; what the file holds lives on under the name it runs by.
std::vector<std::string> OtherProgramNames(const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  for (const std::string& other : platform::OtherNamesOf(dir, name)) {
    const std::string capitals = base::ToCapitals(other);
    if (capitals.size() > 4 && capitals.compare(capitals.size() - 4, 4, ".EXE") == 0) {
      names.push_back(other);
    }
  }
  return names;
}

std::string ProgramDirectory(const Session& session) {
  return session.executable_dir.empty() ? "." : session.executable_dir;
}

// The running program's own file: the entry of the directory it was started from that leads
// to the running image, whatever its name (a symbolic link there included: it is this
// directory's program file, and what it leads to is never written); else the executable name
// in that directory, matched in any case of its letters. That directory is a host path: the DOS name rules never apply to it.
std::string ExecutableFile(Session& session) {
  if (std::optional<std::string> running = session.running_executable_file()) return *running;
  const std::string dir = ProgramDirectory(session);
  const std::optional<std::string> found =
      session.files.FindInHostDir(dir, session.executable_name);
  if (found) return *found;
  platform::Failure missing(platform::kFileNotFound);
  missing.where = session.executable_name + " in " + dir;
  throw missing;
}

// The one step that changes anything: the running program's file rewritten with the working
// record, under the cover name's file name. A new cover name whose file name another file has
// is fatal (58), before anything changes; without one, a file that runs under another name
// than its cover name's (a copy, or one renamed, or one a killed rewrite left under its old
// name) takes that name when it is free and keeps its own otherwise. In a directory that
// cannot take a new file the record is written into the file where it stands, under the name
// it has: a new cover name there is fatal (70, naming the directory), before anything changes.
// The program file's other program file names in the directory go first.
void WriteBack(Session& session, bool cover_name_given) {
  const std::string current = ExecutableFile(session);
  const std::string dir = platform::DirectoryOf(current);
  const std::string wanted =
      ExecutableName(session.config.record.substr(kCoverNamePosition - 1, kCoverNameLength));
  const bool in_place = !platform::DirectoryTakesNewFiles(dir);
  const std::vector<std::string> aliases =
      in_place ? std::vector<std::string>() : OtherProgramNames(dir, platform::BaseNameOf(current));
  std::string new_name;
  if (base::ToCapitals(platform::BaseNameOf(current)) != base::ToCapitals(wanted)) {
    std::optional<std::string> holder = session.files.TakenInHostDir(dir, wanted);
    if (holder && std::find(aliases.begin(), aliases.end(), platform::BaseNameOf(*holder)) !=
                      aliases.end()) {
      holder.reset();  // the program file itself, under the name that goes
    }
    if (!holder) {
      new_name = wanted;
    } else if (cover_name_given) {
      platform::Failure taken(platform::kFileAlreadyExists);
      taken.where = platform::BaseNameOf(*holder) + " in " + dir;
      throw taken;
    }
  }
  if (in_place && !new_name.empty()) {
    if (cover_name_given) {
      platform::Failure closed(platform::kPermissionDenied);
      closed.where = "the directory " + dir + " cannot be written";
      throw closed;
    }
    new_name.clear();
  }
  for (const std::string& alias : aliases) {
    try {
      platform::RemoveName(dir, alias);
    } catch (platform::Failure& failure) {
      failure.where = alias + " in " + dir;
      throw;
    }
  }
  const bool stored =
      in_place ? PatchRecordInPlace(session.files, current, session.config.record)
               : WriteRecordBack(session.files, current, session.config.record, new_name);
  if (!stored) {
    session.console.Beep();
    return;
  }
  session.executable_name = new_name.empty() ? platform::BaseNameOf(current) : new_name;
}

}  // namespace

void Reconfigure(Session& session) {
  screen::Console& console = session.console;
  console.ClearAll();
  console.MoveTo(5, 1);
  session.executable_name = ExecutableName(session.config.cover_name);
  // One reconfiguration at a time in the program's directory, held until the last step: a
  // second run is told so and goes back to its menu, nothing asked and nothing changed.
  const platform::DirectoryLock lock(ProgramDirectory(session));
  if (lock.state() == platform::DirectoryLock::State::kHeldByOther) {
    console.PlainPrompt(kUnderWay);
    return;
  }
  bool cover_name_given = false;
  if (base::ToCapitals(console.QuestionPrompt(
          " would you like a cover name for this database (Y/N)")) == "Y") {
    cover_name_given = ChangeCoverName(session);
  }
  console.LineEnd();
  session.config.record[kVideoPosition - 1] =
      base::ToCapitals(console.QuestionPrompt(" do you want reverse video (Y/N)")) == "Y" ? 'r'
                                                                                             : ' ';
  ChooseDisks(session);
  Tagged(platform::Operation::kRecordWriteBack, [&] { WriteBack(session, cover_name_given); });
}

}  // namespace shell
