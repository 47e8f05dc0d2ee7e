// The leading-letters search: one short screen line per person whose surname begins with three
// or more typed letters (and whose next name begins with the optional next-name letters).
#ifndef QUORBIX_SEARCHES_LEADING_LETTERS_H_
#define QUORBIX_SEARCHES_LEADING_LETTERS_H_

namespace shell {
struct Session;
}

namespace searches {

// The letters entry into slot 1, then the per-name loop with the search kind 2 (set by the
// menu). An empty answer returns to the menu.
void RunLeadingLettersSearch(shell::Session& session);

// The scan over the data file just opened at its top, for the letters in slot 1: lists the last
// record of every matching entry on the screen only, counted for paging, and stops at the first
// surname whose leading letters sort after the requested ones.
void LeadingLettersScan(shell::Session& session);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_LEADING_LETTERS_H_
