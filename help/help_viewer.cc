#include "help/help_viewer.h"

#include <algorithm>
#include <string>

#include "database/tables.h"
#include "platform/errors.h"
#include "shell/session.h"

namespace help {
namespace {

constexpr char kHelpFileName[] = "HELP.DOC";
constexpr int kLastSection = 12;

// Opens HELP.DOC on the help channel once per run. The test opening for reading comes first,
// so a missing file is reported as missing before anything else is tried; every failure on
// the way is marked as the help file opening, which the recovery tells apart.
void OpenHelpFile(shell::Session& session) {
  try {
    session.help_file.reset();  // closing a closed channel does nothing
    session.files.OpenSequential(kHelpFileName).reset();
    session.help_file = session.files.OpenRandom(kHelpFileName, /*writable=*/false);
  } catch (platform::Failure& failure) {
    failure.operation = platform::Operation::kHelpOpen;
    throw;
  }
  session.help_open = true;
}

// The bytes of one section as they go to the screen. The file's lines end with CR LF and the
// screen starts a new line for either byte, so each LF becomes a byte 0, which shows nothing:
// one line break per line end, made by the CR.
std::string SectionText(shell::Session& session, int section) {
  std::string text = session.help_file->Read(session.tables.HelpSectionStart(section),
                                             session.tables.HelpSectionLength(section));
  std::replace(text.begin(), text.end(), '\n', '\0');
  return text;
}

}  // namespace

void RunHelp(shell::Session& session) {
  if (!session.help_open || session.help_file == nullptr) OpenHelpFile(session);
  screen::Console& console = session.console;
  // Section 0 first: the viewer is left only from section 0 with the number 0.
  int section = 0;
  for (;;) {
    console.ClearAll();
    if (section < 0 || section > kLastSection) section = 0;
    console.Write(SectionText(session, section));
    if (section > 0) {
      section = console.SameLineNumber(" new number or RETURN: ");
      continue;
    }
    console.LineEnd();
    section = console.SameLineNumber(" select a number or RETURN: ");
    if (section == 0) return;
  }
}

}  // namespace help
