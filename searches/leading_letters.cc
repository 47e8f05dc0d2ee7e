/*
 * Prompts for the first letters of a surname and optionally of a next name, and hands them in slot
 * 1 to the shared name search. The scan reads the open data file forward through the context's one
 * record, which each read overwrites, and tells the sink one line per matching person.
 */
#include "searches/leading_letters.h"

#include <string>
#include <string_view>

#include "base/text.h"
#include "database/data_files.h"
#include "screen/console.h"
#include "searches/name_match.h"
#include "searches/name_search.h"

namespace searches {
namespace {

constexpr std::size_t kMinLetters = 3;  // every surname with the same three letters is in one file

}  // namespace

NameList AskLeadingLettersRequest(screen::Console& console) {
  NameList names;
  std::string letters;
  for (;;) {
    letters = console.PlainPrompt("leading letters of most significant name: ");
    if (letters.empty()) return names;
    if (letters.size() >= kMinLetters) break;
    console.Write("three or more letters required");
    console.LineEnd();
  }
  RequestedName& slot = names.slots[1];
  slot.surname = base::ToFullCapitals(letters);
  slot.next_name =
      base::ToFullCapitals(console.PlainPrompt("leading letters of next name (optional): "));
  slot.least_name.clear();
  names.count = 1;
  return names;
}

int SearchLeadingLetters(const SearchContext& context, NameList& letters, AnswerSink& sink) {
  return SearchNames(context, letters, SearchKind::kByLeadingLetters, sink);
}

int LeadingLettersScan(const SearchContext& context, const RequestedName& slot,
                       AnswerSink& sink) {
  const std::string_view letters = slot.surname;
  const std::string_view next_letters = slot.next_name;
  const SpellingRange spellings(letters, /*as_prefix=*/true);
  database::Record& record = context.record;
  int listed = 0;
  std::string line;
  while (!context.data.AtEnd()) {
    context.data.Read(&record);
    const int order = spellings.Order(record.surname);
    // Negative also for a name lying between two case spellings of the letters, as M\x85LLER
    // between M\x81LLER and M\x9aLLER, so the scan reads on.
    if (order < 0) continue;
    if (order > 0) return listed;
    // A record with no next name passes whatever was asked: KORV with TA lists KORVIS too.
    if (!record.next_name.empty() && !base::BeginsWithLetters(record.next_name, next_letters)) {
      continue;
    }
    // Tested after the name checks and before the count, so three KORVEN records of one entry add
    // 1.
    if (record.Continues()) continue;  // an entry is listed once, by its last record
    ++listed;
    ListedLine(record, &line);
    sink.Listed(record, line);
  }
  return listed;
}

}  // namespace searches
