/*
 * Puts the menu's searches together from the same steps: build a MenuSink over the parts' output
 * and status, hand its sink to the search proper, then close the search on the screen from what it
 * returned. The sink lives only as long as the run, while found belongs to the caller. An
 * exception from a search, such as platform::ReturnToMenu, passes straight through, so the closing
 * steps and their key wait are skipped.
 */
#include "searches/menu_searches.h"

#include <optional>
#include <string>

#include "base/text.h"
#include "searches/country_search.h"
#include "searches/found_entries.h"
#include "searches/leading_letters.h"
#include "searches/screen_sink.h"
#include "searches/year_distribution.h"

namespace searches {
namespace {

// The sink a search of the menu reports to: the screen's, with the entries kept as values in
// front of it when found is given.
class MenuSink {
 public:
  MenuSink(SearchParts& parts, std::vector<FoundEntry>* found)
      : screen_(parts.output, parts.status) {
    if (found != nullptr) collector_.emplace(screen_, found);
  }
  AnswerSink& sink() { return collector_ ? static_cast<AnswerSink&>(*collector_) : screen_; }

 private:
  // Declared before collector_, so that it exists when the collector is built over it and is
  // destroyed after it; the order of these two fields matters.
  ScreenSink screen_;
  std::optional<FoundEntries> collector_;
};

}  // namespace

int RunNameSearch(SearchParts& parts, NameList& names, SearchKind kind,
                  std::vector<FoundEntry>* found) {
  MenuSink sink(parts, found);
  const int results = SearchNames(parts.context(), names, kind, sink.sink());
  parts.status.FinishSearch();
  return results;
}

int RunLeadingLettersSearch(SearchParts& parts, NameList& letters,
                            std::vector<FoundEntry>* found) {
  return RunNameSearch(parts, letters, SearchKind::kByLeadingLetters, found);
}

int RunPhoneticSearch(SearchParts& parts, const PhoneticRequest& request,
                      std::vector<FoundEntry>* found) {
  MenuSink sink(parts, found);
  const std::optional<int> listed = SearchPhonetic(parts.context(), request, sink.sink());
  // No value means nothing was searched, which differs from a search that listed 0: only the
  // latter ends with the message and the key wait.
  if (!listed) return 0;
  parts.status.FinishSearch();
  return *listed;
}

CountryTotals RunCountrySearch(SearchParts& parts, const CountryRequest& request,
                               std::vector<FoundEntry>* found) {
  MenuSink sink(parts, found);
  const CountryTotals totals = SearchCountries(parts.context(), request, sink.sink());
  // This return must stay ahead of countries[0] below, which needs a country; it skips the key
  // wait too.
  if (request.countries.empty()) return totals;
  parts.status.ShowMessage("");
  if (totals.grand_total > 0) {
    parts.output.PromptAfterNextLine();  // the " more " prompt follows the total
    parts.output.EmitLine("  grand total:" + base::NumberText(totals.grand_total));
  }
  ShowYearDistribution(parts.output, parts.status, parts.tables, request.countries[0].code,
                       totals);
  parts.console.WaitKey();
  return totals;
}

int RunSourceExtraction(SearchParts& parts, const SourceRequest& request,
                        std::vector<FoundEntry>* found) {
  parts.console.ClearAll();
  MenuSink sink(parts, found);
  const int entries = ExtractSources(parts.context(), request, sink.sink());
  screen::Console& console = parts.console;
  console.LineEnd();
  console.HighlightColours();
  console.Write(" total entries:" + base::NumberText(entries) + " ");
  console.NormalColours();
  parts.status.FinishSearch();
  return entries;
}

}  // namespace searches
