// The phonetic search.
#ifndef QUORBIX_SEARCHES_PHONETIC_SEARCH_H_
#define QUORBIX_SEARCHES_PHONETIC_SEARCH_H_

namespace shell {
struct Session;
}

namespace searches {

void RunPhoneticSearch(shell::Session& session);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_PHONETIC_SEARCH_H_
