// The requested names of the name search (and the letters of the leading-letters search):
// slots 1 to 99 of surname, next name and least name, in capitals.
#ifndef QUORBIX_SEARCHES_NAME_LIST_H_
#define QUORBIX_SEARCHES_NAME_LIST_H_

#include <array>
#include <string>
#include <string_view>

namespace searches {

constexpr int kMaxNames = 99;
constexpr char kPrefixMark = '\0';  // a typed final "?" of a surname: every name that begins so

struct RequestedName {
  std::string surname;
  std::string next_name;
  std::string least_name;
};

// The request of the name search and of the leading-letters search (its letters in slot 1).
struct NameList {
  std::array<RequestedName, kMaxNames + 1> slots;  // slot 0 stays empty: slot 1's predecessor
  int count = 0;  // slots in use, from slot 1; 0: nothing to search
};

// A surname as typed (at the name entry, on the command line), as the list holds it: in the
// form the database stores (base::ToFullCapitals), a final "?" after three characters or more
// turned into the prefix mark.
std::string RequestedSurname(std::string typed);

// Whether an answer at the surname ends the list instead of naming a surname: fewer than 2
// characters, or fewer than 4 ending with "?".
bool EndsNameList(std::string_view typed);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_NAME_LIST_H_
