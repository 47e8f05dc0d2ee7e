#include "searches/country_search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "database/entry_printer.h"
#include "database/line_scan.h"
#include "database/tables.h"
#include "screen/console.h"
#include "screen/output.h"
#include "searches/file_scan.h"

namespace searches {
namespace {

constexpr std::string_view kFirstHeader = "search for ";
constexpr std::string_view kOtherHeader = "           ";  // as wide as the first
constexpr std::string_view kAllYears = ", all years";
constexpr std::size_t kYearDigits = 2;


// The year of a country group whose two bytes begin at at: the number they begin with, as
// base::LeadingNumber reads it (blanks before the digits skipped); what is left of the two at
// the end of the field, 0 past it.
int GroupYear(std::string_view countries, std::size_t at) {
  const std::size_t end = std::min(countries.size(), at + 2);
  std::size_t i = at;
  while (i < end && countries[i] == ' ') ++i;
  int year = 0;
  for (; i < end && countries[i] >= '0' && countries[i] <= '9'; ++i) {
    year = year * 10 + (countries[i] - '0');
  }
  return year;
}

// Where code first occurs in countries, at any position, as std::string_view::find finds it; a
// code of two bytes (every code the tables give) without a search set up for each record.
std::size_t FindCode(std::string_view countries, std::string_view code) {
  if (code.size() != 2) return countries.find(code);
  const char a = code[0];
  const char b = code[1];
  for (std::size_t i = 0; i + 1 < countries.size(); ++i) {
    if (countries[i] == a && countries[i + 1] == b) return i;
  }
  return std::string_view::npos;
}

// The list of valid countries, on the screen only; its second page always follows a " more "
// prompt, even while printer or file output is on.
void ShowCountryList(screen::Output& output, const database::Tables& tables) {
  screen::Console& console = output.console();
  console.ClearText();
  console.Write("country is invalid as entered; choose from this list:");
  console.LineEnd();
  console.LineEnd();
  for (int i = 0; i < database::kCountryListLines; ++i) {
    if (i == database::kCountryListFirstPage) {
      output.ForcePageBreak();
      console.LineEnd();
    }
    console.Write(tables.CountryListLine(i));
    console.LineEnd();
  }
  console.LineEnd();
}

// The years of one request, asked on the line of its country: the typed texts of the beginning
// and ending years, both empty when none were typed.
std::pair<std::string, std::string> EnterYears(screen::Console& console) {
  for (;;) {
    std::string beginning = console.SameLinePrompt("   last digits beginning year: ");
    if (beginning.empty()) {
      console.Write("all years");
      console.LineEnd();
      return {};
    }
    if (beginning.size() == kYearDigits) {
      std::string ending;
      do {
        ending = console.PlainPrompt("   ending year: ");
      } while (ending.size() != kYearDigits);
      return {std::move(beginning), std::move(ending)};
    }
    console.LineEnd();
  }
}

// The line announcing the request at position k (from 1) in the results.
std::string Heading(const database::Tables& tables, const CountryYears& country, int k) {
  std::string line(k == 1 ? kFirstHeader : kOtherHeader);
  line += database::GroupText(tables, country.code + country.typed_years);
  if (country.ending_year == kAllYearsEnd) line += kAllYears;
  return line;
}

// The requested codes as the line scan's pairs; none when they do not all fit (every line is
// then tested with HoldsNoCode).
database::BytePairs CodePairs(const CountryRequest& request) {
  database::BytePairs pairs;
  for (const CountryYears& country : request.countries) {
    const std::string& code = country.code;
    if (code.empty()) continue;  // never tested
    if (code.size() < 2 || !pairs.Add(code[0], code[1])) return database::BytePairs();
  }
  return pairs;
}

// A record whose countries field holds none of the requested codes neither matches nor counts.
bool HoldsNoCode(const CountryRequest& request, std::string_view countries) {
  if (countries.empty()) return true;
  for (const CountryYears& country : request.countries) {
    const std::string& code = country.code;
    if (!code.empty() && countries.find(code) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

CountryRequest AskCountryRequest(screen::Output& output, const database::Tables& tables) {
  screen::Console& console = output.console();
  CountryRequest request;
  int k = 1;
  while (k <= kMaxRequests) {
    console.Write(base::RightAligned(k, 2) + ") ");
    const std::string answer = console.SameLinePrompt("country: ");
    if (answer.empty()) break;
    if (k > 1 && answer == "-1") {
      console.LineEnd();
      --k;
      request.countries.pop_back();
      continue;
    }
    const std::optional<std::string> code = tables.CountryLookup(base::ToCapitals(answer));
    if (!code) {
      ShowCountryList(output, tables);
      continue;
    }
    const auto [beginning, ending] = EnterYears(console);
    request.countries.push_back(RequestedCountry(*code, beginning, ending));
    ++k;
  }
  console.ClearText();
  return request;
}

int TestRecord(const CountryRequest& request, std::string_view countries, CountryTotals* totals) {
  for (std::size_t e = 0; e < request.countries.size(); ++e) {
    const CountryYears& country = request.countries[e];
    if (country.code.empty()) continue;
    const std::size_t p = FindCode(countries, country.code);
    if (p == std::string_view::npos) continue;
    // The code stands at p and p + 1, the first year after it, then the last year. A field
    // cut short gives the years what is left of it.
    const int first = GroupYear(countries, p + 2);
    const int last = GroupYear(countries, p + 4);
    if (e == 0) {
      ++totals->entry_count;
      // The slots of the years from first to last.
      const int from = std::max(first, kFirstSlotYear);
      const int to = std::min(last, kFirstSlotYear + kYearSlots - 1);
      for (int year = from; year <= to; ++year) ++totals->slots[year - kFirstSlotYear];
    }
    if (country.beginning_year <= last && country.ending_year >= first) {
      return static_cast<int>(e) + 1;
    }
  }
  return 0;
}

CountryTotals SearchCountries(const SearchContext& context, const CountryRequest& request,
                              AnswerSink& sink) {
  CountryTotals totals;
  if (request.countries.empty()) return totals;
  sink.Line("");
  for (std::size_t k = 0; k < request.countries.size(); ++k) {
    sink.Line(Heading(context.tables, request.countries[k], static_cast<int>(k) + 1));
  }
  sink.Line("");

  // A record whose countries field holds none of the codes' first two bytes (most records) is
  // passed over unsplit, quoted fields and all.
  PassableRuns runs;
  runs.pairs = CodePairs(request);
  runs.pair_field = database::kCountries;
  runs.quoted = true;
  const auto cannot_matter = [&](const database::LineRecord& line) {
    return HoldsNoCode(request, line.countries());
  };
  database::EntryPrinter printer(context.tables);
  ForEachRecord(context, sink, 0, database::kFileCount - 1, ScanDisplay::kProgress,
                ScanUnit::kRecord, runs, cannot_matter, [&](database::Record& record) {
                  if (record.countries.empty()) return;
                  const int matched = TestRecord(request, record.countries, &totals);
                  if (matched == 0) return;
                  ++totals.entries;
                  sink.EntryBegins(record, matched);
                  const int pages = printer.Print(context.data.channel(), record, sink);
                  totals.grand_total += pages;
                  sink.EntryEnds({pages});
                });
  sink.Totals({totals.entries, totals.grand_total, &totals});
  return totals;
}

}  // namespace searches
