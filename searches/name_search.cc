#include "searches/name_search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "database/data_files.h"
#include "database/entry_printer.h"
#include "database/surname_place.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "screen/console.h"
#include "searches/leading_letters.h"
#include "searches/name_match.h"

namespace searches {
namespace {

constexpr std::string_view kSearchingFor = " searching for ";
constexpr std::string_view kNotFound = "not found: ";
constexpr std::size_t kNotFoundIndent = 20;

// Reads the names into slots 1 to 99 and returns how many were completed.
int EnterNames(screen::Console& console, NameList& names) {
  int n = 1;
  while (n <= kMaxNames) {
    console.Write(base::RightAligned(n, 2) + ") ");
    const std::string surname = console.SameLinePrompt("most significant name: ");
    if (n > 1 && surname == "-1") {
      console.LineEnd();
      --n;
      continue;
    }
    if (EndsNameList(surname)) return n - 1;
    RequestedName& slot = names.slots[n];
    slot.surname = RequestedSurname(surname);
    slot.next_name = base::ToFullCapitals(console.SameLinePrompt("   next: "));
    slot.least_name = base::ToFullCapitals(console.PlainPrompt("   least: "));
    ++n;
  }
  return kMaxNames;
}

// The name as the status line and the not-found line show it: surname, two blanks, next name,
// a blank, least name and a blank.
std::string ShownName(const RequestedName& name) {
  return name.surname + "  " + name.next_name + " " + name.least_name + " ";
}

// The not-found line, when nothing was printed for the name.
void EmitNotFound(AnswerSink& sink, const RequestedName& name, bool found) {
  if (found) return;
  std::string line(kNotFoundIndent, ' ');
  line += kNotFound;
  line += ShownName(name);
  sink.Line(line);
}

// What the scans of one search share: the entry printer and the pages of the entries printed.
struct NameScanState {
  database::EntryPrinter printer;
  long pages = 0;
};

// Looks through the open data file for the requested name of slot. From the top a record is
// read first; on resume the record in the record storage is tested first. Returns the number of
// entries printed.
int NameScan(const SearchContext& context, const NameList& names, int slot, bool resume,
             NameScanState& state, AnswerSink& sink) {
  const RequestedName& name = names.slots[slot];
  const SpellingRange spellings(name.surname);
  database::Record& record = context.record;
  int printed = 0;
  for (;; resume = false) {
    if (!resume) {
      if (context.data.AtEnd()) {
        EmitNotFound(sink, name, printed > 0);
        return printed;
      }
      context.data.Read(&record);
    }
    const int order = spellings.Order(record.surname);
    if (order < 0) continue;
    if (order > 0) {
      EmitNotFound(sink, name, printed > 0);
      return printed;
    }
    if (!NamePartMatches(name.next_name, record.next_name)) continue;
    if (!NamePartMatches(name.least_name, record.least_name)) continue;
    ++printed;
    sink.EntryBegins(record, slot);
    const int pages = state.printer.Print(context.data.channel(), record, sink);
    state.pages += pages;
    sink.EntryEnds({pages});
  }
}

// Whether the name may go on in the file the previous name left open, from the record that
// stopped the previous scan. Between plain surnames that holds when the first spelling of the
// surname sorts strictly after the last spelling of the previous one (SpellingRange): the
// previous scan passed only records that sort no later than that. A prefix name breaks that:
// the prefix KORV passes KORVA and KORVEN, which sort after "KORV?" but are what a following
// KORVEN needs; a surname KORVEN passes its own records, which a following prefix KORVEN needs.
// So when either of the two is a prefix name and the one's letters begin with the other's
// prefix, the file is read again from the top.
bool MayResume(const RequestedName& previous, const RequestedName& current) {
  const SpellingRange previous_spellings(previous.surname, /*as_prefix=*/false);
  const SpellingRange current_spellings(current.surname, /*as_prefix=*/false);
  if (base::CompareBytes(current_spellings.first(), previous_spellings.last()) <= 0) return false;
  const std::string_view previous_key = SurnameKey(previous.surname);
  const std::string_view current_key = SurnameKey(current.surname);
  if (IsPrefixName(previous.surname) && base::BeginsWithLetters(current_key, previous_key)) {
    return false;
  }
  if (IsPrefixName(current.surname) && base::BeginsWithLetters(previous_key, current_key)) {
    return false;
  }
  return true;
}

}  // namespace

void SortNames(NameList& names) {
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int k = 1; k < std::min(names.count, kMaxNames); ++k) {
      if (base::CompareBytes(names.slots[k].surname, names.slots[k + 1].surname) > 0) {
        std::swap(names.slots[k], names.slots[k + 1]);
        exchanged = true;
      }
    }
  }
}

NameList AskNameRequest(screen::Console& console) {
  NameList names;
  names.count = EnterNames(console, names);
  console.ClearText();
  console.LineEnd();
  return names;
}

int SearchNames(const SearchContext& context, NameList& names, SearchKind kind,
                AnswerSink& sink) {
  SortNames(names);
  NameScanState state{database::EntryPrinter(context.tables)};
  const int count = std::min(names.count, kMaxNames);
  int results = 0;
  std::string open_file_code;  // the data file the previous name left open
  for (int i = 1; i <= count; ++i) {
    const RequestedName& name = names.slots[i];
    const std::optional<int> file = context.tables.FileLookup(name.surname);
    if (!file) throw platform::ReturnToMenu{};
    const std::string file_code = context.tables.FileCode(*file);

    const std::string message = std::string(kSearchingFor) + ShownName(name);
    const SpellingRange spellings = kind == SearchKind::kByLeadingLetters
                                        ? SpellingRange(name.surname, /*as_prefix=*/true)
                                        : SpellingRange(name.surname);
    const auto before = [&](std::string_view surname) { return spellings.Before(surname); };
    if (file_code == open_file_code && context.data.is_open() &&
        MayResume(names.slots[i - 1], name)) {
      sink.Status(message);
      // The record that stopped the scan before comes first, unless it sorts before the name:
      // then the scan may go on from further on, as from the top below.
      const bool past_stop = before(context.record.surname) &&
                             database::MoveTowardsSurname(context.data.channel(), before);
      results += NameScan(context, names, i, /*resume=*/!past_stop, state, sink);
    } else {
      context.data.Open(file_code);
      sink.Status(message);
      database::MoveTowardsSurname(context.data.channel(), before);
      if (kind == SearchKind::kByLeadingLetters) {
        results += LeadingLettersScan(context, name, sink);
      } else {
        results += NameScan(context, names, i, /*resume=*/false, state, sink);
      }
    }
    open_file_code = file_code;
    context.data.RecordDisk();
  }
  sink.Totals({results, state.pages});
  return results;
}

}  // namespace searches
