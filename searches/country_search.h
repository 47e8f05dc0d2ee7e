// The country search: up to 99 countries, each with an optional range of two-digit years; every
// record of all 155 data files is tested, every matching entry printed once, and the search ends
// with the grand total of pages and the entry-year distribution of the first country.
#ifndef QUORBIX_SEARCHES_COUNTRY_SEARCH_H_
#define QUORBIX_SEARCHES_COUNTRY_SEARCH_H_

#include <string_view>
#include <vector>

#include "searches/answer_sink.h"
#include "searches/country_request.h"
#include "searches/search_context.h"

namespace database {
class Tables;
}  // namespace database

namespace screen {
class Output;
}  // namespace screen

namespace searches {

// The request entry on the console of output: up to 99 numbered countries, each with its
// years on the same line, "-1" taking back the request before. A country the program does not
// know brings the list of valid countries (on the screen only; its second page follows a forced
// " more " prompt) and the same number again. An empty country or the 99th request ends the
// entry; the text area is then cleared.
CountryRequest AskCountryRequest(screen::Output& output, const database::Tables& tables);

// The search proper: the heading (one line per request, between empty lines), then every data
// file in file-code order; each entry matching a request is printed once to the sink, with the
// first request it matched; then the totals. With no country, nothing is searched and the sink
// is told nothing.
CountryTotals SearchCountries(const SearchContext& context, const CountryRequest& request,
                              AnswerSink& sink);

// One record against the requests, in request order. The first group carrying a request's code
// gives the years compared; the first request's group also counts the record in the totals'
// entry count and in the slots of the years it covers, whatever years were requested. Returns
// the position (from 1) of the first request whose years overlap its group's (ends included):
// the entry is to be printed, once; 0 when none does.
int TestRecord(const CountryRequest& request, std::string_view countries, CountryTotals* totals);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_COUNTRY_SEARCH_H_
