#include "help/help_viewer.h"

#include <algorithm>
#include <string>

#include "database/tables.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "screen/console.h"

namespace help {
namespace {

constexpr char kHelpFileName[] = "HELP.DOC";
constexpr int kLastSection = 12;

// Opens HELP.DOC on the help channel once per run. The test opening for reading comes first,
// so a missing file is reported as missing before anything else is tried; every failure on
// the way is marked as the help file opening, which the recovery tells apart.
void OpenHelpFile(platform::Files& files, HelpChannel& channel) {
  try {
    channel.file.reset();  // closing a closed channel does nothing
    files.OpenSequential(kHelpFileName).reset();
    channel.file = files.OpenRandom(kHelpFileName, /*writable=*/false);
  } catch (platform::Failure& failure) {
    failure.operation = platform::Operation::kHelpOpen;
    throw;
  }
  channel.open = true;
}

// The bytes of one section as they go to the screen. The file's lines end with CR LF and the
// screen starts a new line for either byte, so each LF becomes a byte 0, which shows nothing:
// one line break per line end, made by the CR.
// A failing read names the file where it was looked for, as a failing open does.
std::string SectionText(const platform::Files& files, const database::Tables& tables,
                        HelpChannel& channel, int section) {
  std::string text;
  try {
    text = channel.file->Read(tables.HelpSectionStart(section), tables.HelpSectionLength(section));
  } catch (platform::Failure& failure) {
    if (failure.where.empty()) failure.where = files.Place(kHelpFileName);
    throw;
  }
  std::replace(text.begin(), text.end(), '\n', '\0');
  return text;
}

}  // namespace

void RunHelp(screen::Console& console, platform::Files& files, const database::Tables& tables,
             HelpChannel& channel) {
  if (!channel.open || channel.file == nullptr) OpenHelpFile(files, channel);
  // Section 0 first: the viewer is left only from section 0 with the number 0.
  int section = 0;
  for (;;) {
    console.ClearAll();
    if (section < 0 || section > kLastSection) section = 0;
    console.Write(SectionText(files, tables, channel, section));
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
