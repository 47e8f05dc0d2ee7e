// How a requested name meets a record of a data file: the order of the surnames, which stops or
// continues a scan, and the match of the next and least names with initials and empty parts.
// Letters that code page 437 holds in both cases match in either case, whatever case was typed
// or stored.
#ifndef QUORBIX_SEARCHES_NAME_MATCH_H_
#define QUORBIX_SEARCHES_NAME_MATCH_H_

#include <string>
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

// The spellings a data file may hold of a requested surname (or of its leading letters), in
// the byte order the files are sorted in: ASCII letters as capitals, and each letter that code
// page 437 holds in both cases (base::SameLetters) in either case. A record is held against
// them as the scan of a sorted file needs: -1 it lies before the requested place (read on), 0 it
// is the requested surname in one of its spellings (or begins with the requested letters), 1
// it lies past the last spelling (the scan stops).
class SpellingRange {
 public:
  // letters: the requested surname without its prefix mark, or the leading letters; as_prefix:
  // only as many of a record's first bytes are compared (all of a shorter surname).
  SpellingRange(std::string_view letters, bool as_prefix);
  // A requested surname as the name list holds it (IsPrefixName: as a prefix).
  explicit SpellingRange(std::string_view surname)
      : SpellingRange(SurnameKey(surname), IsPrefixName(surname)) {}

  int Order(std::string_view record_surname) const {
    const std::string_view compared =
        as_prefix_ ? record_surname.substr(0, first_.size()) : record_surname;
    if (base::CompareBytes(compared, first_) < 0) return -1;
    if (base::CompareBytes(compared, last_) > 0) return 1;
    // Between the first and the last spelling: the one spelling of ASCII letters, or another
    // name that sorts between two spellings.
    return first_ == last_ || base::SameLetters(compared, first_) ? 0 : -1;
  }

  // The record's surname sorts before the first spelling: Order is -1, and so it is for every
  // surname sorting before it (what a bisection of the sorted file needs). As a prefix or not
  // alike: a surname whose first bytes sort before the first spelling sorts before it whole.
  bool Before(std::string_view record_surname) const {
    return base::CompareBytes(record_surname, first_) < 0;
  }

  const std::string& first() const { return first_; }  // the spelling that sorts first
  const std::string& last() const { return last_; }    // the spelling that sorts last

 private:
  bool as_prefix_;
  std::string first_;
  std::string last_;
};

// Where a record's surname stands against a requested surname as the name list holds it
// (SpellingRange::Order).
inline int SurnameOrder(std::string_view requested, std::string_view record) {
  return SpellingRange(requested).Order(record);
}

// A requested next or least name against the record's: empty on either side matches, equal
// parts match, and a part of one character matches the other's first character; letters of a
// pair of cases are equal in either case (base::SameLetters).
inline bool NamePartMatches(std::string_view requested, std::string_view record) {
  if (requested.empty() || record.empty()) return true;
  if (requested.size() == 1 || record.size() == 1) {
    return base::SameLetters(requested.substr(0, 1), record.substr(0, 1));
  }
  return base::SameLetters(requested, record);
}

}  // namespace searches

#endif  // QUORBIX_SEARCHES_NAME_MATCH_H_
