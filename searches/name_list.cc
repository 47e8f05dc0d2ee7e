#include "searches/name_list.h"

#include "platform/text.h"

namespace searches {

std::string RequestedSurname(std::string typed) {
  if (typed.size() > 3 && typed.back() == '?') typed.back() = kPrefixMark;
  return platform::ToCapitals(typed);
}

}  // namespace searches
