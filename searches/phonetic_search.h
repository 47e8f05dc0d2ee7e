// The phonetic search: every person whose surname begins with the typed spelling's first
// character and has its phonetic code, one short screen line each, read from every data file
// that can hold surnames of that first character.
#ifndef QUORBIX_SEARCHES_PHONETIC_SEARCH_H_
#define QUORBIX_SEARCHES_PHONETIC_SEARCH_H_

#include <optional>
#include <string>
#include "searches/answer_sink.h"
#include "searches/search_context.h"

namespace screen {
class Console;
}  // namespace screen

namespace searches {

struct PhoneticRequest {
  std::string spelling;  // the probable spelling of a surname, in capitals
};

// The probable spelling; nullopt (back to the menu, without a message) when it has fewer than
// 3 characters.
std::optional<PhoneticRequest> AskPhoneticRequest(screen::Console& console);

// The search proper: lists the last record of every entry whose surname has the spelling's
// first character and phonetic code (AnswerSink::Listed), then the totals. Returns the number
// listed. A spelling that is empty or whose first character sorts before "A" searches nothing:
// nullopt, and the sink is told nothing. The sink is polled before each record.
std::optional<int> SearchPhonetic(const SearchContext& context, const PhoneticRequest& request,
                                  AnswerSink& sink);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_PHONETIC_SEARCH_H_
