#include "searches/source_extraction.h"

#include <optional>
#include <string>

#include "database/disk_volumes.h"
#include "database/tables.h"
#include "platform/text.h"
#include "searches/citations.h"
#include "searches/data_file.h"
#include "shell/session.h"

namespace searches {
namespace {

// A chosen source: its code and typed issue (what a citation must begin with) and the line that
// names it in the heading.
struct ChosenSource {
  std::string key;
  std::string heading;
};

struct Choice {
  std::optional<ChosenSource> first;  // the one before a "2", when there are two
  ChosenSource accepted;
};

// Offers every title that begins with the typed letters until one is taken. Returns the index
// and whether it was taken with "2"; nullopt when none was.
std::optional<std::pair<int, bool>> OfferTitles(shell::Session& session,
                                                const std::string& letters) {
  screen::Console& console = session.console;
  for (int i = 1; i <= database::kSourceCount; ++i) {
    const std::string& title = session.tables.SourceTitle(i);
    if (title.size() < letters.size()) continue;
    if (platform::ToCapitals(std::string_view(title).substr(0, letters.size())) != letters) {
      continue;
    }
    console.HighlightColours();
    console.Write(" " + title + " ");
    console.NormalColours();
    console.LineEnd();
    const std::string answer = console.QuestionPrompt("is this the right source (Y/N)");
    if (answer == "2") return std::make_pair(i, true);
    if (platform::ToCapitals(answer) == "Y") return std::make_pair(i, false);
  }
  return std::nullopt;
}

// The dialogue; nullopt when an empty line ends the command.
std::optional<Choice> ChooseSources(shell::Session& session) {
  screen::Console& console = session.console;
  Choice choice;
  for (;;) {
    const std::string line = console.WholeLine("leading letters of source: ");
    if (line.empty()) return std::nullopt;
    const std::optional<std::pair<int, bool>> taken =
        OfferTitles(session, platform::ToCapitals(line));
    if (!taken) {
      console.Write("not found");
      console.LineEnd();
      continue;
    }
    const std::string issue = platform::ToCapitals(
        console.PlainPrompt("if a date is added to a periodical, only that issue is extracted: "));
    ChosenSource source{database::Tables::SourceCode(taken->first) + issue,
                        session.tables.SourceTitle(taken->first) + " " + issue};
    if (taken->second) {
      choice.first = std::move(source);
      continue;
    }
    choice.accepted = std::move(source);
    return choice;
  }
}

// Every entry of one data file; returns the number of extraction lines written.
int ScanFile(shell::Session& session, const std::string& first_key,
             const std::string* second_key, int file_index) {
  const std::string& file_code = session.tables.FileCode(file_index);
  OpenSearchFile(session, file_code);
  session.status.ShowProgress(file_index);
  database::Record& record = session.record;
  std::string first_text;
  std::string second_text;
  std::string line;
  int listed = 0;
  while (!session.data.AtEnd()) {
    session.status.AbortCheck();
    session.data.Read(&record);
    first_text.clear();
    second_text.clear();
    for (;;) {
      CollectCitations(first_key, record.sources, &first_text);
      if (second_key != nullptr) CollectCitations(*second_key, record.sources, &second_text);
      if (!record.Continues()) break;
      session.data.Read(&record);
    }
    if (first_text.empty() || (second_key != nullptr && second_text.empty())) continue;
    line = record.surname;
    line += "  ";
    line += record.next_name;
    line += ' ';
    line += record.least_name;
    line += ' ';
    line += first_text;
    line += ' ';
    line += second_text;
    session.output.EmitLine(line);
    ++listed;
  }
  database::RecordDisk(session.disks);
  session.data.Close();
  return listed;
}

}  // namespace

void RunSourceExtraction(shell::Session& session) {
  const std::optional<Choice> choice = ChooseSources(session);
  if (!choice) return;

  session.console.ClearAll();
  screen::Output& out = session.output;
  out.EmitLine("");
  if (choice->first) out.EmitLine(choice->first->heading);
  out.EmitLine(choice->accepted.heading);
  out.EmitLine("");

  const std::string& first_key = choice->first ? choice->first->key : choice->accepted.key;
  const std::string* second_key = choice->first ? &choice->accepted.key : nullptr;
  long entries = 0;
  for (int i = 0; i < database::kFileCount; ++i) {
    entries += ScanFile(session, first_key, second_key, i);
  }

  screen::Console& console = session.console;
  console.LineEnd();
  console.HighlightColours();
  console.Write(" total entries:" + platform::NumberText(entries) + " ");
  console.NormalColours();
  session.status.FinishSearch();
}

}  // namespace searches
