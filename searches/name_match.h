// How a requested name meets a record of a data file: the order of the surnames, which stops or
// continues a scan, and the match of the next and least names with initials and empty parts.
#ifndef QUORBIX_SEARCHES_NAME_MATCH_H_
#define QUORBIX_SEARCHES_NAME_MATCH_H_

#include <string_view>

#include "base/text.h"
#include "searches/name_list.h"

namespace searches {

// A surname that ends with the prefix mark asks for every surname beginning with the bytes
// before the mark.
inline bool IsPrefixName(std::string_view surname) {
  return !surname.empty() && surname.back() == kPrefixMark;
}

// The surname without its prefix mark, or the whole surname.
inline std::string_view SurnameKey(std::string_view surname) {
  return IsPrefixName(surname) ? surname.substr(0, surname.size() - 1) : surname;
}

// Where a record's surname stands against a requested surname in a file sorted by surname:
// -1 the record lies before the requested place (read on), 0 it is the requested surname (or
// begins with the requested prefix), 1 it lies past it (the scan stops). A prefix name compares
// only the record's first bytes, as many as the prefix has (all of a shorter surname).
inline int SurnameOrder(std::string_view requested, std::string_view record) {
  if (!IsPrefixName(requested)) return base::CompareBytes(record, requested);
  const std::string_view prefix = SurnameKey(requested);
  return base::CompareBytes(record.substr(0, prefix.size()), prefix);
}

// A requested next or least name against the record's: empty on either side matches, equal
// parts match, and a part of one character matches the other's first character.
inline bool NamePartMatches(std::string_view requested, std::string_view record) {
  if (requested.empty() || record.empty() || requested == record) return true;
  if (requested.size() == 1) return requested[0] == record[0];
  if (record.size() == 1) return record[0] == requested[0];
  return false;
}

}  // namespace searches

#endif  // QUORBIX_SEARCHES_NAME_MATCH_H_
