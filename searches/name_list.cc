/*
 * Brings typed surnames into list form and recognises the answers that end the list.
 */
#include "searches/name_list.h"

#include "base/text.h"

namespace searches {

std::string RequestedSurname(std::string typed) {
  // "KOR?" becomes KOR and the mark; "KO?" has only three characters and keeps its "?".
  if (typed.size() > 3 && typed.back() == '?') typed.back() = kPrefixMark;
  return base::ToFullCapitals(typed);
}

bool EndsNameList(std::string_view typed) {
  return typed.size() < 2 || (typed.size() < 4 && typed.back() == '?');
}

}  // namespace searches
