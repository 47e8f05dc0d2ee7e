// The entry-year distribution that ends a country search: a table of the 60 yearly counts of
// the first requested country (on every output), their sum and the mean number of years per
// entry, then, when any count is not 0, a full-screen bar chart of the counts (screen only).
#ifndef QUORBIX_SEARCHES_YEAR_DISTRIBUTION_H_
#define QUORBIX_SEARCHES_YEAR_DISTRIBUTION_H_

#include <string>
#include <string_view>
#include <vector>

#include "searches/country_request.h"

namespace database {
class Tables;
}
namespace screen {
class Output;
class StatusLine;
}  // namespace screen

namespace searches {

// The table of the totals counted for the first requested country (country_code), then the
// chart or " search completed " when every count is 0. "N" at the " more " prompt after the
// totals throws platform::ReturnToMenu before the chart.
void ShowYearDistribution(screen::Output& out, screen::StatusLine& status,
                          const database::Tables& tables, std::string_view country_code,
                          const CountryTotals& totals);

// The table as the printer and the output file receive it, line by line without line ends.
std::vector<std::string> YearTableLines(const database::Tables& tables,
                                        std::string_view country_code,
                                        const CountryTotals& totals);

// The chart alone, over the whole screen. REQUIRES: largest > 0.
void DrawYearChart(screen::Output& out, const std::string& title, const CountryTotals& totals,
                   int largest);

// A whole number right-aligned in width places as the PC's number patterns print it; a number
// too wide for them is written whole after a "%".
std::string NumberInPlaces(long value, int width);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_YEAR_DISTRIBUTION_H_
