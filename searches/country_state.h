// What the country search keeps between its request entry, its scan and the entry-year
// distribution that ends it: the requests, the yearly counts of the first requested country and
// the number of records that carry that country.
#ifndef QUORBIX_SEARCHES_COUNTRY_STATE_H_
#define QUORBIX_SEARCHES_COUNTRY_STATE_H_

#include <array>
#include <string>

namespace searches {

constexpr int kMaxRequests = 99;
constexpr int kYearSlots = 60;       // slot j counts the year 30 + j: 1930 to 1989
constexpr int kFirstSlotYear = 30;
constexpr int kAllYearsEnd = 99;     // the ending year of a request typed without years

struct CountryRequest {
  std::string code;        // two capitals, from the country lookup
  int beginning_year = 0;  // last two digits; 0 when no years were typed
  int ending_year = kAllYearsEnd;
  std::string header;      // the line announcing the request in the results
};

struct CountryState {
  // Positions 1 to 99; position 0 and the one after the last request keep an empty header.
  std::array<CountryRequest, kMaxRequests + 2> requests;
  int count = 0;  // completed requests, 0 to 99
  // Counts of the records of the first requested country, year by year. Kept in int: a large
  // database cannot wrap them.
  std::array<int, kYearSlots> slots{};
  int entry_count = 0;  // records read that carry the first request's country code
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_COUNTRY_STATE_H_
