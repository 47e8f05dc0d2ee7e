// For the searches' tests: the phonetic search, the country search and the source extraction as
// the menu runs them, the dialogue on the parts' console first, then the search proper when the
// dialogue gave a request.
#ifndef QUORBIX_SEARCHES_TEST_COMMANDS_H_
#define QUORBIX_SEARCHES_TEST_COMMANDS_H_

#include <optional>

#include "searches/country_request.h"
#include "searches/country_search.h"
#include "searches/menu_searches.h"
#include "searches/phonetic_search.h"
#include "searches/search_parts.h"
#include "searches/source_extraction.h"

namespace searches {

inline void RunPhoneticCommand(SearchParts& parts) {
  if (const std::optional<PhoneticRequest> request = AskPhoneticRequest(parts.console)) {
    RunPhoneticSearch(parts, *request);
  }
}

// What a country search was asked and counted; the request is kept when the search itself
// ends early.
struct CountryCommand {
  CountryRequest request;
  CountryTotals totals;
};

inline void RunCountryCommand(SearchParts& parts, CountryCommand* command) {
  command->request = AskCountryRequest(parts.output, parts.tables);
  if (!command->request.countries.empty()) {
    command->totals = RunCountrySearch(parts, command->request);
  }
}

inline void RunSourceCommand(SearchParts& parts) {
  if (const std::optional<SourceRequest> request = AskSourceRequest(parts.console, parts.tables)) {
    RunSourceExtraction(parts, *request);
  }
}

}  // namespace searches

#endif  // QUORBIX_SEARCHES_TEST_COMMANDS_H_
