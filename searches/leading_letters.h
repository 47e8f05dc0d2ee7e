// The leading-letters search.
#ifndef QUORBIX_SEARCHES_LEADING_LETTERS_H_
#define QUORBIX_SEARCHES_LEADING_LETTERS_H_

namespace shell {
struct Session;
}

namespace searches {

void RunLeadingLettersSearch(shell::Session& session);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_LEADING_LETTERS_H_
