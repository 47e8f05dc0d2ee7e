#include "searches/source_extraction.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "database/line_scan.h"
#include "database/tables.h"
#include "screen/console.h"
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
    if (!TitleBegins(title, letters)) continue;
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

bool TitleBegins(std::string_view title, std::string_view letters) {
  if (title.size() < letters.size()) return false;
  return base::BeginsWithLetters(base::ToCapitals(title.substr(0, letters.size())), letters);
}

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

namespace {

// The bytes of an entry's records, citations and line the extraction holds while it reads the
// entry; an entry beyond them is read once more to be handed on, so that none is held whole.
constexpr std::size_t kMostHeld = 1 << 20;

std::size_t FieldBytes(const database::Record& record) {
  return record.surname.size() + record.next_name.size() + record.least_name.size() +
         record.countries.size() + record.sources.size();
}

// What the extraction keeps of the entry it reads.
struct HeldEntry {
  bool whole = true;  // every record and citation is held, or only whether each key is cited
  std::vector<database::Record> earlier;  // the records before the last, which stays in storage
  std::size_t earlier_count = 0;  // the records of earlier in use; the others keep their room
  std::array<std::vector<std::string>, 2> chosen;  // the citations of each chosen source
  std::array<std::string, 2> texts;  // their issues and pages, as the line shows them
  std::array<bool, 2> cited{};       // each key has citations in the entry
  std::size_t bytes = 0;  // the field bytes of the earlier records
  int records = 0;

  void Clear() {
    whole = true;
    earlier_count = 0;
    for (int k = 0; k < 2; ++k) {
      chosen[k].clear();
      texts[k].clear();
      cited[k] = false;
    }
    bytes = 0;
    records = 0;
  }
  // Stops holding: what was held goes, with its room.
  void Drop() {
    whole = false;
    earlier = {};
    earlier_count = 0;
    for (int k = 0; k < 2; ++k) {
      chosen[k] = {};
      texts[k] = {};
    }
  }
};

}  // namespace

int ExtractSources(const SearchContext& context, const SourceRequest& request,
                   AnswerSink& sink) {
  sink.Line("");
  sink.Line(request.first.heading);
  if (request.second) sink.Line(request.second->heading);
  sink.Line("");

  const std::string& first_key = request.first.key;
  const std::string* second_key = request.second ? &request.second->key : nullptr;
  const int keys = second_key != nullptr ? 2 : 1;
  const std::string* const key[2] = {&first_key, second_key};
  int entries = 0;
  HeldEntry held;
  std::string scratch;
  std::vector<std::string> scratch_citations;
  std::string line;
  database::Record last;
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
  // The entry read once more from its first record, each record handed to on_record.
  const auto read_again = [&](std::uint64_t start, int records, const auto& on_record) {
    channel.MoveTo(start);
    for (int i = 0; i < records; ++i) {
      context.data.Read(&context.record);
      on_record(context.record, i);
    }
  };
  // Every entry, its records read to the last: one line when each key has citations in it.
  ForEachRecord(context, sink, 0, database::kFileCount - 1, ScanDisplay::kProgress,
                ScanUnit::kEntry, runs, cannot_matter, [&](database::Record& record) {
                  const std::uint64_t start = channel.record_start();
                  held.Clear();
                  for (;;) {
                    ++held.records;
                    for (int k = 0; k < keys; ++k) {
                      if (held.whole) {
                        CollectCitations(*key[k], record.sources, &held.texts[k],
                                         &held.chosen[k]);
                        held.cited[k] = !held.texts[k].empty();
                      } else if (!held.cited[k]) {
                        scratch.clear();
                        CollectCitations(*key[k], record.sources, &scratch);
                        held.cited[k] = !scratch.empty();
                      }
                    }
                    if (!record.Continues()) break;
                    if (held.whole) {
                      held.bytes += FieldBytes(record);
                      // The citations are held twice: as the line shows them and whole.
                      if (held.bytes + 2 * (held.texts[0].size() + held.texts[1].size()) >
                          kMostHeld) {
                        held.Drop();
                      } else {
                        if (held.earlier_count == held.earlier.size()) held.earlier.emplace_back();
                        held.earlier[held.earlier_count++] = record;
                      }
                    }
                    context.data.Read(&record);
                  }
                  if (!held.cited[0] || (keys == 2 && !held.cited[1])) return;
                  ++entries;
                  line = record.surname;
                  line += "  ";
                  line += record.next_name;
                  line += ' ';
                  line += record.least_name;
                  line += ' ';
                  if (held.whole) {
                    sink.EntryBegins(held.earlier_count > 0 ? held.earlier[0] : record, 0);
                    for (std::size_t i = 0; i < held.earlier_count; ++i) {
                      sink.EntryRecord(held.earlier[i]);
                    }
                    sink.EntryRecord(record);
                    line += held.texts[0];
                    line += ' ';
                    line += held.texts[1];
                    sink.EntryLine(line);
                    for (int k = 0; k < keys; ++k) {
                      for (const std::string& citation : held.chosen[k]) {
                        sink.ChosenCitation(k, citation);
                      }
                    }
                    sink.EntryEnds({0});
                    return;
                  }
                  // Too large to hold: the records, then the line and the citations of each
                  // key, each read again from the entry's first record.
                  last = record;
                  read_again(start, held.records, [&](const database::Record& r, int i) {
                    if (i == 0) sink.EntryBegins(r, 0);
                    sink.EntryRecord(r);
                  });
                  sink.EntryLinePiece(line);
                  for (int k = 0; k < 2; ++k) {
                    if (k == 1) sink.EntryLinePiece(" ");
                    if (k == keys) break;
                    read_again(start, held.records, [&](const database::Record& r, int) {
                      scratch.clear();
                      scratch_citations.clear();
                      CollectCitations(*key[k], r.sources, &scratch, &scratch_citations);
                      sink.EntryLinePiece(scratch);
                      for (const std::string& citation : scratch_citations) {
                        sink.ChosenCitation(k, citation);
                      }
                    });
                  }
                  sink.EntryLine("");
                  sink.EntryEnds({0});
                  record = last;  // the storage holds the entry's last record, as it did
                });
  sink.Totals({entries, 0});
  return entries;
}

}  // namespace searches
