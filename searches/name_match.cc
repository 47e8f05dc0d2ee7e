#include "searches/name_match.h"

#include <algorithm>
#include <cstdint>

namespace searches {

SpellingRange::SpellingRange(std::string_view letters, bool as_prefix)
    : as_prefix_(as_prefix), first_(letters), last_(letters) {
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(letters[i]);
    // A letter of a pair is itself and the other one; every other byte is itself twice.
    const uint8_t other = base::AccentedCapital(byte) != byte ? base::AccentedCapital(byte)
                                                               : base::AccentedSmall(byte);
    first_[i] = static_cast<char>(std::min(byte, other));
    last_[i] = static_cast<char>(std::max(byte, other));
  }
}

}  // namespace searches
