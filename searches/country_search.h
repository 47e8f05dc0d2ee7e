// The country search: up to 99 countries, each with an optional range of two-digit years; every
// record of all 155 data files is tested, every matching entry printed once, and the search ends
// with the grand total of pages and the entry-year distribution of the first country.
#ifndef QUORBIX_SEARCHES_COUNTRY_SEARCH_H_
#define QUORBIX_SEARCHES_COUNTRY_SEARCH_H_

#include <string_view>

#include "searches/country_state.h"
#include "searches/search_context.h"

namespace searches {

// The requests into state, the scan, the grand total and the entry-year distribution.
void RunCountrySearch(const SearchContext& context, CountryState& state);

// One record against the requests, in request order. The first group carrying a request's code
// gives the years compared; the first request's group also counts the record in the entry count
// and in the slots of the years it covers, whatever years were requested. True when some
// request's years overlap its group's (ends included): the entry is to be printed, once.
bool TestRecord(CountryState& state, std::string_view countries);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_COUNTRY_SEARCH_H_
