// Host file names compared the way DOS names are matched: the letters a-z as their capitals,
// every other byte (those from 0x80 on included) as it is, whatever the locale says.
#ifndef QUORBIX_PLATFORM_FOLDED_NAMES_H_
#define QUORBIX_PLATFORM_FOLDED_NAMES_H_

#include <string>
#include <string_view>

namespace platform {

char FoldLetter(char c);
// The name with its letters a-z as capitals.
std::string Folded(std::string_view name);
bool FoldedEqual(std::string_view a, std::string_view b);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_FOLDED_NAMES_H_
