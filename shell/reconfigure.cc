#include "shell/reconfigure.h"

#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/errors.h"
#include "shell/config.h"
#include "shell/executable_record.h"
#include "shell/session.h"

namespace shell {
namespace {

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

// The executable lives where the running program was started from, whatever the current
// directory; its name there is matched in any case of its letters.
std::string ExecutablePath(const Session& session, const std::string& name) {
  const std::string& dir = session.executable_dir;
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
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

void ChangeCoverName(Session& session) {
  screen::Console& console = session.console;
  std::string& record = session.config.record;
  for (;;) {
    const std::string answer =
        console.PlainPrompt("  new name (8 or fewer characters with no extension): ");
    if (answer.empty()) return;
    if (!AcceptableCoverName(answer)) continue;
    std::string cover_name = answer.substr(0, kCoverNameLength);
    cover_name.resize(kCoverNameLength, ' ');
    const std::string new_name = ExecutableName(cover_name);
    if (base::ToCapitals(session.executable_name) != base::ToCapitals(new_name)) {
      session.files.Rename(ExecutablePath(session, session.executable_name),
                           ExecutablePath(session, new_name));
    }
    session.executable_name = new_name;
    record.replace(kCoverNamePosition - 1, kCoverNameLength, cover_name);
    return;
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
  // The next data disk is asked for again, whatever the answer. The floppy flag goes too, so
  // that a missing data file on a hard disk is never taken for a wrong data disk.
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

void WriteBack(Session& session) {
  const std::string path = session.files.Resolve(ExecutablePath(session, session.executable_name));
  if (!WriteRecordBack(session.files, path, session.config.record)) {
    session.console.Beep();
  }
}

}  // namespace

void Reconfigure(Session& session) {
  screen::Console& console = session.console;
  console.ClearAll();
  console.MoveTo(5, 1);
  session.executable_name = ExecutableName(session.config.cover_name);
  if (base::ToCapitals(console.QuestionPrompt(
          " would you like a cover name for this database (Y/N)")) == "Y") {
    Tagged(platform::Operation::kCoverNameChange, [&] { ChangeCoverName(session); });
  }
  console.LineEnd();
  session.config.record[kVideoPosition - 1] =
      base::ToCapitals(console.QuestionPrompt(" do you want reverse video (Y/N)")) == "Y" ? 'r'
                                                                                             : ' ';
  ChooseDisks(session);
  Tagged(platform::Operation::kRecordWriteBack, [&] { WriteBack(session); });
}

}  // namespace shell
