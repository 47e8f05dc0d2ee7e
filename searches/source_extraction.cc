#include "searches/source_extraction.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "database/line_scan.h"
#include "database/tables.h"
#include "screen/console.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/citations.h"
#include "searches/file_scan.h"

namespace searches {
namespace {

// Offers every title that begins with the typed letters until one is taken. Returns the index
// and whether it was taken with "2"; nullopt when none was.
std::optional<std::pair<int, bool>> OfferTitles(screen::Console& console,
                                                const database::Tables& tables,
                                                const std::string& letters) {
  for (int i = 1; i <= database::kSourceCount; ++i) {
    const std::string& title = tables.SourceTitle(i);
    if (title.size() < letters.size()) continue;
    if (base::ToCapitals(std::string_view(title).substr(0, letters.size())) != letters) {
      continue;
    }
    console.HighlightColours();
    console.Write(" " + title + " ");
    console.NormalColours();
    console.LineEnd();
    const std::string answer = console.QuestionPrompt("is this the right source (Y/N)");
    if (answer == "2") return std::make_pair(i, true);
    if (base::ToCapitals(answer) == "Y") return std::make_pair(i, false);
  }
  return std::nullopt;
}

}  // namespace

ChosenSource ChooseSource(const database::Tables& tables, int index, const std::string& issue) {
  return {database::Tables::SourceCode(index) + issue, tables.SourceTitle(index) + " " + issue};
}

std::optional<SourceRequest> AskSourceRequest(screen::Console& console,
                                              const database::Tables& tables) {
  std::optional<ChosenSource> first;  // taken with "2"
  for (;;) {
    const std::string line = console.WholeLine("leading letters of source: ");
    if (line.empty()) return std::nullopt;
    const std::optional<std::pair<int, bool>> taken =
        OfferTitles(console, tables, base::ToCapitals(line));
    if (!taken) {
      console.Write("not found");
      console.LineEnd();
      continue;
    }
    const std::string issue = base::ToCapitals(
        console.PlainPrompt("if a date is added to a periodical, only that issue is extracted: "));
    ChosenSource source = ChooseSource(tables, taken->first, issue);
    if (taken->second) {
      first = std::move(source);
      continue;
    }
    if (!first) return SourceRequest{std::move(source), std::nullopt};
    return SourceRequest{std::move(*first), std::move(source)};
  }
}

int ExtractSources(const SearchContext& context, const SourceRequest& request,
                   std::vector<FoundEntry>* found) {
  context.console.ClearAll();
  screen::Output& out = context.output;
  out.EmitLine("");
  out.EmitLine(request.first.heading);
  if (request.second) out.EmitLine(request.second->heading);
  out.EmitLine("");

  const std::string& first_key = request.first.key;
  const std::string* second_key = request.second ? &request.second->key : nullptr;
  int entries = 0;
  FoundEntry entry;  // filled only for found
  std::string first_text;
  std::string second_text;
  std::string line;
  // An entry whose sources fields lack a key it needs is not listed; a record whose sources
  // field holds neither key's first two bytes (most records) lacks them, and an entry of such
  // records is passed over whole, quoted fields and all. An entry of plain lines lying whole in
  // the bytes read ahead is tested on all of them and passed over whole.
  PassableRuns runs;
  runs.pairs.Add(first_key[0], first_key[1]);
  if (second_key != nullptr) runs.pairs.Add((*second_key)[0], (*second_key)[1]);
  runs.pair_field = database::kSources;
  runs.quoted = true;
  database::DataChannel& channel = context.data.channel();
  const auto cannot_matter = [&](database::LineRecord& line) {
    bool first_found = false;
    bool second_found = second_key == nullptr;
    database::LineRecord record = line;
    for (;;) {
      const std::string_view sources = record.field(database::kSources);
      first_found = first_found || sources.find(first_key) != std::string_view::npos;
      second_found = second_found || sources.find(*second_key) != std::string_view::npos;
      if (first_found && second_found) return false;
      if (!record.Continues()) return true;
      if (!channel.PeekLine(runs.pairs, &record, line.length)) return false;
      line.length += record.length;
    }
  };
  // Every entry, its records read to the last: one line when each key has citations in it.
  ForEachRecord(context, 0, database::kFileCount - 1, ScanDisplay::kProgress, ScanUnit::kEntry,
                runs, cannot_matter, [&](database::Record& record) {
                  first_text.clear();
                  second_text.clear();
                  if (found != nullptr) entry = FoundEntry{};
                  for (;;) {
                    if (found != nullptr) entry.records.push_back(record);
                    CollectCitations(first_key, record.sources, &first_text,
                                     found != nullptr ? &entry.citations[0] : nullptr);
                    if (second_key != nullptr) {
                      CollectCitations(*second_key, record.sources, &second_text,
                                       found != nullptr ? &entry.citations[1] : nullptr);
                    }
                    if (!record.Continues()) break;
                    context.data.Read(&record);
                  }
                  if (first_text.empty() || (second_key != nullptr && second_text.empty())) {
                    return;
                  }
                  line = record.surname;
                  line += "  ";
                  line += record.next_name;
                  line += ' ';
                  line += record.least_name;
                  line += ' ';
                  line += first_text;
                  line += ' ';
                  line += second_text;
                  out.EmitLine(line);
                  ++entries;
                  if (found != nullptr) found->push_back(std::move(entry));
                });

  screen::Console& console = context.console;
  console.LineEnd();
  console.HighlightColours();
  console.Write(" total entries:" + base::NumberText(entries) + " ");
  console.NormalColours();
  context.status.FinishSearch();
  return entries;
}

}  // namespace searches
