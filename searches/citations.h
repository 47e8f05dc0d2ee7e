// Finding the citations of one source in a sources field, for the source extraction.
#ifndef QUORBIX_SEARCHES_CITATIONS_H_
#define QUORBIX_SEARCHES_CITATIONS_H_

#include <string>
#include <string_view>
#include <vector>

namespace searches {

// Appends to *text, for every citation of sources that begins with key (a source code followed
// by an issue text, or the bare code), two blanks and the citation's issue text with its
// parenthesised pages; a citation without pages gives its issue text alone. The key counts only
// at the start of the field or right after a ")": never inside an issue text or a page list. A
// citation that lacks its ")" runs to the end of the field. When citations is given, each such
// citation is appended to it whole, as it stands in the field ("AB2/3/81()").
void CollectCitations(std::string_view key, std::string_view sources, std::string* text,
                      std::vector<std::string>* citations = nullptr);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_CITATIONS_H_
