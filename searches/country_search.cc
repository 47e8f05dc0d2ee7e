#include "searches/country_search.h"

#include <optional>
#include <string>

#include "database/disk_volumes.h"
#include "database/entry_printer.h"
#include "database/tables.h"
#include "platform/leading_number.h"
#include "platform/text.h"
#include "searches/data_file.h"
#include "searches/year_distribution.h"
#include "shell/session.h"

namespace searches {
namespace {

constexpr std::string_view kFirstHeader = "search for ";
constexpr std::string_view kOtherHeader = "           ";  // as wide as the first
constexpr std::string_view kAllYears = ", all years";
constexpr std::size_t kYearDigits = 2;

// A typed year or a year of a country group: the number its digits begin with.
int YearOf(std::string_view text) { return static_cast<int>(platform::LeadingNumber(text)); }

// Up to length bytes from pos; empty past the end of the text.
std::string_view Slice(std::string_view text, std::size_t pos, std::size_t length) {
  return pos <= text.size() ? text.substr(pos, length) : std::string_view();
}

// The list of valid countries, on the screen only; its second page always follows a " more "
// prompt, even while printer or file output is on.
void ShowCountryList(shell::Session& session) {
  screen::Console& console = session.console;
  console.ClearText();
  console.Write("country is invalid as entered; choose from this list:");
  console.LineEnd();
  console.LineEnd();
  for (int i = 0; i < database::kCountryListLines; ++i) {
    if (i == database::kCountryListFirstPage) {
      session.output.ForcePageBreak();
      console.LineEnd();
    }
    console.Write(session.tables.CountryListLine(i));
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
void EnterRequests(shell::Session& session, CountryState& state) {
  screen::Console& console = session.console;
  int k = 1;
  while (k <= kMaxRequests) {
    CountryRequest& request = state.requests[k];
    request.beginning_year = 0;
    request.ending_year = kAllYearsEnd;
    console.Write(platform::RightAligned(k, 2) + ") ");
    const std::string answer = console.SameLinePrompt("country: ");
    if (answer.empty()) break;
    if (k > 1 && answer == "-1") {
      console.LineEnd();
      --k;
      continue;
    }
    request.header = std::string(k == 1 ? kFirstHeader : kOtherHeader);
    const std::optional<std::string> code =
        session.tables.CountryLookup(platform::ToCapitals(answer));
    if (!code) {
      ShowCountryList(session);
      continue;
    }
    request.code = *code;
    const std::string years = EnterYears(console, request);
    request.header += database::GroupText(session.tables, request.code + years);
    if (request.ending_year == kAllYearsEnd) request.header += kAllYears;
    ++k;
  }
  state.count = k - 1;
  state.requests[0].header.clear();
  state.requests[state.count + 1].header.clear();
}

// Every record of one data file, from its first to its last.
void ScanFile(shell::Session& session, CountryState& state, int file_index) {
  const std::string& file_code = session.tables.FileCode(file_index);
  OpenSearchFile(session, file_code);
  session.status.ShowProgress(file_index);
  database::Record& record = session.record;
  while (!session.data.AtEnd()) {
    session.status.AbortCheck();
    session.data.Read(&record);
    if (record.countries.empty()) continue;
    if (TestRecord(state, record.countries)) {
      session.grand_total +=
          database::PrintEntry(session.output, session.tables, session.data, record);
    }
  }
  database::RecordDisk(session.disks);
  session.data.Close();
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
    const int first = YearOf(Slice(countries, p + 2, 2));
    const int last = YearOf(Slice(countries, p + 4, 2));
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

void RunCountrySearch(shell::Session& session) {
  CountryState& state = session.country;
  EnterRequests(session, state);

  session.console.ClearText();
  if (state.count == 0) return;
  for (int e = 0; e <= state.count + 1; ++e) session.output.EmitLine(state.requests[e].header);

  state.slots.fill(0);
  state.entry_count = 0;
  for (int i = 0; i < database::kFileCount; ++i) ScanFile(session, state, i);

  session.status.message().clear();
  session.status.ShowMessage(session.status.message());
  if (session.grand_total > 0) {
    session.output.paging().line_counter = 19;  // the " more " prompt follows the total
    session.output.EmitLine("  grand total:" + platform::NumberText(session.grand_total));
  }
  ShowYearDistribution(session.output, session.status, session.tables, state);
  session.console.WaitKey();
}

}  // namespace searches
