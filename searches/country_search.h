// The country search, ending with the entry-year distribution.
#ifndef QUORBIX_SEARCHES_COUNTRY_SEARCH_H_
#define QUORBIX_SEARCHES_COUNTRY_SEARCH_H_

namespace shell {
struct Session;
}

namespace searches {

void RunCountrySearch(shell::Session& session);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_COUNTRY_SEARCH_H_
