#include "searches/country_search.h"

#include <optional>
#include <string>

#include "base/leading_number.h"
#include "base/text.h"
#include "database/entry_printer.h"
#include "database/tables.h"
#include "platform/byte_scan.h"
#include "screen/console.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/file_scan.h"
#include "searches/year_distribution.h"

namespace searches {
namespace {

constexpr std::string_view kFirstHeader = "search for ";
constexpr std::string_view kOtherHeader = "           ";  // as wide as the first
constexpr std::string_view kAllYears = ", all years";
constexpr std::size_t kYearDigits = 2;

// A typed year or a year of a country group: the number its digits begin with.
int YearOf(std::string_view text) { return static_cast<int>(base::LeadingNumber(text)); }

// The list of valid countries, on the screen only; its second page always follows a " more "
// prompt, even while printer or file output is on.
void ShowCountryList(const SearchContext& context) {
  screen::Console& console = context.console;
  console.ClearText();
  console.Write("country is invalid as entered; choose from this list:");
  console.LineEnd();
  console.LineEnd();
  for (int i = 0; i < database::kCountryListLines; ++i) {
    if (i == database::kCountryListFirstPage) {
      context.output.ForcePageBreak();
      console.LineEnd();
    }
    console.Write(context.tables.CountryListLine(i));
    console.LineEnd();
  }
  console.LineEnd();
}

// The years of one request, asked on the line of its country. Returns the typed texts of the
// beginning and ending years, both empty when none were typed.
std::string EnterYears(screen::Console& console, CountryRequest& request) {
  for (;;) {
    const std::string beginning = console.SameLinePrompt("   last digits beginning year: ");
    if (beginning.empty()) {
      console.Write("all years");
      console.LineEnd();
      return "";
    }
    if (beginning.size() == kYearDigits) {
      request.beginning_year = YearOf(beginning);
      std::string ending;
      do {
        ending = console.PlainPrompt("   ending year: ");
      } while (ending.size() != kYearDigits);
      request.ending_year = YearOf(ending);
      return beginning + ending;
    }
    console.LineEnd();
  }
}

// Reads the requests into the state; returns when an empty country is typed or after the 99th.
void EnterRequests(const SearchContext& context, CountryState& state) {
  screen::Console& console = context.console;
  int k = 1;
  while (k <= kMaxRequests) {
    CountryRequest& request = state.requests[k];
    request.beginning_year = 0;
    request.ending_year = kAllYearsEnd;
    console.Write(base::RightAligned(k, 2) + ") ");
    const std::string answer = console.SameLinePrompt("country: ");
    if (answer.empty()) break;
    if (k > 1 && answer == "-1") {
      console.LineEnd();
      --k;
      continue;
    }
    request.header = std::string(k == 1 ? kFirstHeader : kOtherHeader);
    const std::optional<std::string> code =
        context.tables.CountryLookup(base::ToCapitals(answer));
    if (!code) {
      ShowCountryList(context);
      continue;
    }
    request.code = *code;
    const std::string years = EnterYears(console, request);
    request.header += database::GroupText(context.tables, request.code + years);
    if (request.ending_year == kAllYearsEnd) request.header += kAllYears;
    ++k;
  }
  state.count = k - 1;
  state.requests[0].header.clear();
  state.requests[state.count + 1].header.clear();
}

// The requested codes as the line scan's pairs; none when they do not all fit (every line is
// then tested with HoldsNoCode).
platform::BytePairs CodePairs(const CountryState& state) {
  platform::BytePairs pairs;
  for (int e = 1; e <= state.count; ++e) {
    const std::string& code = state.requests[e].code;
    if (code.empty()) continue;  // never tested
    if (code.size() < 2 || !pairs.Add(code[0], code[1])) return platform::BytePairs();
  }
  return pairs;
}

// A record whose countries field holds none of the requested codes neither matches nor counts.
bool HoldsNoCode(const CountryState& state, std::string_view countries) {
  if (countries.empty()) return true;
  for (int e = 1; e <= state.count; ++e) {
    const std::string& code = state.requests[e].code;
    if (!code.empty() && countries.find(code) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

bool TestRecord(CountryState& state, std::string_view countries) {
  for (int e = 1; e <= state.count; ++e) {
    const CountryRequest& request = state.requests[e];
    if (request.code.empty()) continue;
    const std::size_t p = countries.find(request.code);
    if (p == std::string_view::npos) continue;
    // The code stands at p and p + 1, the first year after it, then the last year. A field
    // cut short gives the years what is left of it.
    const int first = YearOf(base::Slice(countries, static_cast<long>(p) + 2, 2));
    const int last = YearOf(base::Slice(countries, static_cast<long>(p) + 4, 2));
    if (e == 1) {
      ++state.entry_count;
      for (int j = 0; j < kYearSlots; ++j) {
        const int year = kFirstSlotYear + j;
        if (first <= year && year <= last) ++state.slots[j];
      }
    }
    if (request.beginning_year <= last && request.ending_year >= first) return true;
  }
  return false;
}

void RunCountrySearch(const SearchContext& context, CountryState& state) {
  EnterRequests(context, state);

  context.console.ClearText();
  if (state.count == 0) return;
  for (int e = 0; e <= state.count + 1; ++e) context.output.EmitLine(state.requests[e].header);

  state.slots.fill(0);
  state.entry_count = 0;
  long grand_total = 0;
  // A line whose countries field holds none of the codes is passed over unsplit; most lines
  // hold none of their first two bytes anywhere.
  const PassableRuns runs{CodePairs(state), "", {}};
  const auto cannot_matter = [&](const database::LineRecord& line) {
    return HoldsNoCode(state, line.countries());
  };
  ForEachRecord(context, 0, database::kFileCount - 1, ScanDisplay::kProgress, ScanUnit::kRecord,
                runs, cannot_matter, [&](database::Record& record) {
                  if (record.countries.empty()) return;
                  if (TestRecord(state, record.countries)) {
                    grand_total += database::PrintEntry(context.output, context.tables,
                                                        context.data.channel(), record);
                  }
                });

  context.status.ShowMessage("");
  if (grand_total > 0) {
    context.output.PromptAfterNextLine();  // the " more " prompt follows the total
    context.output.EmitLine("  grand total:" + base::NumberText(grand_total));
  }
  ShowYearDistribution(context.output, context.status, context.tables, state);
  context.console.WaitKey();
}

}  // namespace searches
