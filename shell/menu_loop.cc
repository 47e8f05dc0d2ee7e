#include "shell/menu_loop.h"

#include <new>

#include "base/text.h"
#include "help/help_viewer.h"
#include "platform/errors.h"
#include "screen/output_file.h"
#include "searches/country_search.h"
#include "searches/leading_letters.h"
#include "searches/menu_searches.h"
#include "searches/name_search.h"
#include "searches/phonetic_search.h"
#include "searches/source_extraction.h"
#include "shell/protected_files.h"
#include "shell/reconfigure.h"
#include "shell/recovery.h"
#include "shell/session.h"
#include "shell/title_screen.h"

namespace shell {
namespace {

// The head of the loop: everything a command may have left behind is reset.
void ResetForCommand(Session& session) {
  session.data.Close();
  session.printer.EndJob();  // one print job per command
  session.output.FlushFile();  // a command's lines reach the file
  session.output.StartPage();
  session.output.switches() = screen::OutputSwitches{};
  // Reconfigure edits only config.record, so its changes take effect here, at the next pass.
  // Decoding has to come before the lines below, which read the decoded fields.
  Decode(&session.config);
  session.data.SetDisks(session.config.disk_type, session.config.drive_letter);
  session.console.set_reverse_video(session.config.reverse_video);
  session.console.NormalColours();
  session.console.ClearAll();
}

// The command line's first word starts a name search once, before the menu is ever shown.
bool RunCommandLineShortcut(Session& session) {
  std::string& first = session.command_line.words[0];
  if (first.size() <= 2) return false;
  searches::NameList names;
  names.slots[1] = {searches::RequestedSurname(first),
                    base::ToFullCapitals(session.command_line.words[1]),
                    base::ToFullCapitals(session.command_line.words[2])};
  names.count = 1;
  first.clear();
  session.console.LineEnd();
  searches::RunNameSearch(session, names);
  return true;
}

// One pass: false when the user chose to leave the program.
bool RunMenuPass(Session& session) {
  ResetForCommand(session);
  if (RunCommandLineShortcut(session)) return true;

  screen::Console& console = session.console;
  DrawTitleScreen(console, session.config.cover_name, session.config.edition_label);
  DrawMenu(console);
  const std::string selection = base::ToCapitals(console.PlainPrompt(" selection: "));
  console.ClearAll();
  console.LineEnd();

  const SelectionSwitches switches = SwitchesOf(selection);
  if (switches.printer) {
    session.output.switches().printer = true;
    session.status.ShowIndicator(screen::StatusLine::Indicator::kPrinter, " PRINT ON ");
  }
  if (switches.file) {
    session.output.switches().file = true;
    session.status.ShowIndicator(screen::StatusLine::Indicator::kFile, " FILE ON ");
    screen::SelectOutputFile(session.output, session.status, session.files,
                             session.config.data_drive(), session.tables.FileCodes(),
                             [&session] { return ProtectedFiles(session); });
  }

  // Each search asks for its request, then answers it on the screen; a dialogue that ends
  // without a request leads back to the menu.
  switch (CommandOf(selection)) {
    case Command::kName: {
      searches::NameList names = searches::AskNameRequest(console);
      if (names.count > 0) searches::RunNameSearch(session, names);
      break;
    }
    case Command::kLeadingLetters: {
      searches::NameList letters = searches::AskLeadingLettersRequest(console);
      if (letters.count > 0) searches::RunLeadingLettersSearch(session, letters);
      break;
    }
    case Command::kPhonetic:
      if (const auto request = searches::AskPhoneticRequest(console)) {
        searches::RunPhoneticSearch(session, *request);
      }
      break;
    case Command::kCountry: {
      const searches::CountryRequest request =
          searches::AskCountryRequest(session.output, session.tables);
      if (!request.countries.empty()) searches::RunCountrySearch(session, request);
      break;
    }
    case Command::kExtract:
      if (const auto request = searches::AskSourceRequest(console, session.tables)) {
        searches::RunSourceExtraction(session, *request);
      }
      break;
    case Command::kReconfigure: Reconfigure(session); break;
    case Command::kHelp:
      help::RunHelp(session.console, session.files, session.tables, session.help);
      break;
    case Command::kExit: return false;
    case Command::kNone: break;
  }
  return true;
}

}  // namespace

// Only the first "P" and the first "F" count, and neither at index 0, where the letter is the
// command: "NPF" sets both switches, "PF" only the file switch.
SelectionSwitches SwitchesOf(const std::string& selection) {
  SelectionSwitches switches;
  const std::size_t p = selection.find('P');
  // The npos test is needed because npos is the largest size_t and would pass p >= 1 when there is
  // no "P".
  switches.printer = p != std::string::npos && p >= 1;
  const std::size_t f = selection.find('F');
  switches.file = f != std::string::npos && f >= 1;
  return switches;
}

// N, C and E may be followed by other letters, which leaves room for the switches: "NP" is kName
// with the printer on. The other commands must stand alone, so "LP" is kNone. Only capitals match;
// the caller converts the selection first.
Command CommandOf(const std::string& selection) {
  if (!selection.empty() && selection[0] == 'N') return Command::kName;
  if (selection == "L") return Command::kLeadingLetters;
  if (selection == "P") return Command::kPhonetic;
  if (!selection.empty() && selection[0] == 'C') return Command::kCountry;
  if (!selection.empty() && selection[0] == 'E') return Command::kExtract;
  if (selection == "R") return Command::kReconfigure;
  if (selection == "H") return Command::kHelp;
  if (selection == "X") return Command::kExit;
  return Command::kNone;
}

int RunMainMenu(Session& session) {
  for (;;) {
    try {
      try {
        if (!RunMenuPass(session)) return EndProgram(session, 0);
      } catch (const platform::ReturnToMenu& back) {
        // "N" at " more " and "Y" to the abort question record the disk needed as the disk in
        // drive, as a finished scan would.
        if (back.abandoned) session.data.RecordDisk();
      } catch (const platform::Failure& failure) {
        if (!RecoverFrom(failure, session)) return EndWithFailure(failure, session);
      }
    } catch (const platform::EndOfInput&) {
      return EndProgram(session, 0);
    } catch (const platform::Interrupted& interrupted) {
      return EndProgram(session, 128 + interrupted.signal);
    } catch (const platform::ScreenOutputLost& lost) {
      return EndAfterScreenOutputLost(session, lost.error);
    } catch (const platform::Failure& failure) {
      // A failure while recovering from another one is not handled again.
      return EndWithFailure(failure, session);
    } catch (const std::bad_alloc&) {
      // A file held whole (the program file "R" rewrites) larger than the memory left.
      return EndWithFailure(platform::Failure(platform::kOutOfMemory), session);
    } catch (const platform::ReturnToMenu& back) {
      if (back.abandoned) session.data.RecordDisk();
    }
  }
}

}  // namespace shell
