// The extraction of one source (or two): every entry of all 155 data files that cites the
// chosen source (both chosen sources), one line each with the issues and pages cited.
#ifndef QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_
#define QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_

#include <optional>
#include <string>
#include <string_view>
#include "searches/answer_sink.h"
#include "searches/search_context.h"

namespace database {
class Tables;
}  // namespace database

namespace screen {
class Console;
}  // namespace screen

namespace searches {

// A chosen source: what its citations must begin with (its code and the issue typed for it)
// and the line that names it in the heading (its title, a blank, the issue).
struct ChosenSource {
  std::string key;
  std::string heading;
};

// Whether a source title begins with the typed letters (in capitals): a to z in either case,
// and the letters that code page 437 holds in both cases in either case (base::SameLetters).
bool TitleBegins(std::string_view title, std::string_view letters);

// The source of index (1 to 318) with an issue text in capitals; an empty issue takes every
// citation of the source.
ChosenSource ChooseSource(const database::Tables& tables, int index, const std::string& issue);

struct SourceRequest {
  ChosenSource first;                  // the only source, or the one taken with "2"
  std::optional<ChosenSource> second;  // the source accepted after a "2"
};

// The dialogue: the leading letters of a title, each matching title offered until one is taken
// ("Y", or "2" to choose a second source after it), "not found" and the letters again when none
// is; then the issue. nullopt when an empty line at the letters ends the command.
std::optional<SourceRequest> AskSourceRequest(screen::Console& console,
                                              const database::Tables& tables);

// The search proper: the heading, then one line for every entry that cites the source (both
// sources), told to the sink with its records and the citations of each source once its last
// record is read; then the totals. Returns the number of entries listed.
int ExtractSources(const SearchContext& context, const SourceRequest& request,
                   AnswerSink& sink);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_
