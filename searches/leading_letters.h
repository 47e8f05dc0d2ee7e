// The leading-letters search: one short screen line per person whose surname begins with three
// or more typed letters (and whose next name begins with the optional next-name letters).
#ifndef QUORBIX_SEARCHES_LEADING_LETTERS_H_
#define QUORBIX_SEARCHES_LEADING_LETTERS_H_

#include "searches/name_list.h"
#include "searches/search_context.h"

namespace searches {

// The letters entry into slot 1 of names, then the per-name loop by leading letters. An empty
// answer returns to the menu.
void RunLeadingLettersSearch(const SearchContext& context, NameList& names);

// The scan over the data file just opened at its top, for the letters of slot: lists the last
// record of every matching entry on the screen only, counted for paging, and stops at the first
// surname whose leading letters sort after the requested ones.
void LeadingLettersScan(const SearchContext& context, const RequestedName& slot);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_LEADING_LETTERS_H_
