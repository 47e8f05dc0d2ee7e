// The name search: up to 99 names typed at the menu, or one from the command line. Each name is
// looked for in the one data file whose range holds its surname; names in the same file share
// one pass through it.
#ifndef QUORBIX_SEARCHES_NAME_SEARCH_H_
#define QUORBIX_SEARCHES_NAME_SEARCH_H_

#include "searches/answer_sink.h"
#include "searches/name_list.h"
#include "searches/search_context.h"

namespace screen {
class Console;
}  // namespace screen

namespace searches {

// How each file is read for a name: for the entries of the name, or for every person whose
// names begin with the letters (the leading-letters search).
enum class SearchKind { kByNames, kByLeadingLetters };

// The name entry: up to 99 numbered lines of surname, next name and least name, "-1" taking
// back the name before, an answer too short for a surname ending the list. The names are held
// in capitals (RequestedSurname). Then the text area is cleared and an empty line written. A
// count of 0: nothing to search.
NameList AskNameRequest(screen::Console& console);

// The search proper. Sorts slots 1 to the name count by surname (in place: the list keeps the
// order searched), then runs the per-name loop: for each name the file lookup, the status
// message, the scan of the search kind (from the top, or resumed in the file the previous name
// left open). Each entry found is printed through the entry printer to the sink (by names, with
// a "not found: " line for a name nothing was printed for), or each person listed (by leading
// letters); then the totals. Returns how many were printed or listed. A surname that sorts
// before the first file code returns to the menu (platform::ReturnToMenu).
int SearchNames(const SearchContext& context, NameList& names, SearchKind kind,
                AnswerSink& sink);

// Sorts slots 1 to the count by surname in byte order, by exchange passes: equal surnames keep
// their order of entry.
void SortNames(NameList& names);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_NAME_SEARCH_H_
