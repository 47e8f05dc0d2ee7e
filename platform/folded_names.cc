/*
 * Folded and FoldedEqual both go through FoldLetter, so they agree on which names match.
 */
#include "platform/folded_names.h"

#include <algorithm>

namespace platform {

char FoldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldLetter(c);
  return folded;
}

bool FoldedEqual(std::string_view a, std::string_view b) {
  // Equal sizes first: std::equal bounds only a and would read past b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldLetter(x) == FoldLetter(y); });
}

}  // namespace platform
