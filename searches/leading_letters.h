// The leading-letters search: one short screen line per person whose surname begins with three
// or more typed letters (and whose next name begins with the optional next-name letters).
#ifndef QUORBIX_SEARCHES_LEADING_LETTERS_H_
#define QUORBIX_SEARCHES_LEADING_LETTERS_H_

#include "searches/answer_sink.h"
#include "searches/name_list.h"
#include "searches/search_context.h"

namespace screen {
class Console;
}  // namespace screen

namespace searches {

// The letters entry: the leading letters of a surname, asked again while fewer than three are
// typed, then the optional leading letters of a next name, both in capitals, into slot 1 (the
// least name empty, the count 1). An empty answer to the first: a count of 0, nothing to search.
NameList AskLeadingLettersRequest(screen::Console& console);

// The search proper: the per-name loop of the name search (SearchNames) by leading letters over
// slot 1. Returns the number of persons listed.
int SearchLeadingLetters(const SearchContext& context, NameList& letters, AnswerSink& sink);

// The scan over the data file just opened at its top, for the letters of slot: lists the last
// record of every matching entry to the sink (AnswerSink::Listed) and stops at the first
// surname whose leading letters sort after the requested ones. Returns the number listed.
int LeadingLettersScan(const SearchContext& context, const RequestedName& slot,
                       AnswerSink& sink);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_LEADING_LETTERS_H_
