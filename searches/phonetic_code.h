// The three-digit phonetic code of a surname: letters of one sound class give one digit, the
// first letter is compared on its own and only sets the class the next letter is held against.
#ifndef QUORBIX_SEARCHES_PHONETIC_CODE_H_
#define QUORBIX_SEARCHES_PHONETIC_CODE_H_

#include <optional>
#include <string>
#include <string_view>

namespace searches {

// The code of word: three digit characters, "1" to "6" for the sound classes, "0" filling a
// short code. With a target, coding stops as soon as the digits found are not the beginning of
// the target; the code is then one to three digits long and never equals the target.
std::string PhoneticCode(std::string_view word, std::optional<std::string_view> target);

// PhoneticCode(word, target) == target, worked out without building a string. With looked_at,
// *looked_at gets how many of word's first bytes the answer rests on: every word that begins
// with them has the same answer (word.size(): only word itself is known to).
bool HasPhoneticCode(std::string_view word, std::string_view target,
                     std::size_t* looked_at = nullptr);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_PHONETIC_CODE_H_
