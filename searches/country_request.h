// A country search's request (up to 99 countries, each with an optional range of two-digit
// years) and what its scan counts: the yearly counts of the first requested country, the number
// of records that carry it, and the pages of the entries printed.
#ifndef QUORBIX_SEARCHES_COUNTRY_REQUEST_H_
#define QUORBIX_SEARCHES_COUNTRY_REQUEST_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace searches {

constexpr int kMaxRequests = 99;
constexpr int kYearSlots = 60;       // slot j counts the year 30 + j: 1930 to 1989
constexpr int kFirstSlotYear = 30;
constexpr int kAllYearsEnd = 99;     // the ending year of a request typed without years

// One requested country with its years.
struct CountryYears {
  std::string code;        // two capitals, from the country lookup
  int beginning_year = 0;  // last two digits; 0 when no years were typed
  int ending_year = kAllYearsEnd;
  std::string typed_years;  // the beginning and ending years as typed, or empty: the heading
                            // shows them
};

// The country of code with the years as typed: two characters each, read by the digits they
// begin with; both empty for all years.
CountryYears RequestedCountry(std::string code, std::string_view beginning,
                              std::string_view ending);

struct CountryRequest {
  std::vector<CountryYears> countries;  // in the order typed, at most 99; none: nothing to search
};

struct CountryTotals {
  // Counts of the records of the first requested country, year by year. Kept in int: a large
  // database cannot wrap them.
  std::array<int, kYearSlots> slots{};
  int entry_count = 0;   // records read that carry the first request's country code
  int entries = 0;       // entries printed
  long grand_total = 0;  // the pages of the entries printed
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_COUNTRY_REQUEST_H_
