#include "searches/phonetic_code.h"

#include <array>
#include <cstdint>

namespace searches {
namespace {

// Positions 1-8 give "2", 9-10 "5", 11 "6", 12-13 "3", 14 "4", 15-18 "1"; H and W (19, 20)
// give no digit and keep the previous one. Every other byte (vowels, Y, small letters, blanks,
// hyphens, apostrophes, bytes from 128 on) gives no digit and clears the previous one.
constexpr std::string_view kLetterClasses = "SCGKJQZXNMRTDLPBVFHW";
constexpr std::string_view kClassDigits = "22222222556334111100";
constexpr char kKeepPrevious = '0';  // the digit column of H and W
constexpr char kNoDigit = 0;
constexpr std::size_t kCodeLength = 3;

// The digit of every byte, from the two strings above: kNoDigit outside the classes.
constexpr std::array<char, 256> kDigitOf = [] {
  std::array<char, 256> digits{};
  for (std::size_t i = 0; i < kLetterClasses.size(); ++i) {
    digits[static_cast<uint8_t>(kLetterClasses[i])] = kClassDigits[i];
  }
  return digits;
}();

// Writes the code of word to code (kCodeLength bytes) and returns its length: kCodeLength, or
// fewer when it was cut short against the target. *looked_at gets the number of bytes of word
// the code was made from.
std::size_t Code(std::string_view word, const std::string_view* target, char* code,
                 std::size_t* looked_at) {
  *looked_at = word.size();
  std::size_t length = 0;
  char previous = kNoDigit;
  for (std::size_t k = 0; k < word.size(); ++k) {
    const char digit = kDigitOf[static_cast<uint8_t>(word[k])];
    if (digit == kNoDigit) {
      previous = kNoDigit;
      continue;
    }
    if (digit == kKeepPrevious || digit == previous) continue;
    if (k > 0) {
      // The digits before this one are the target's beginning already.
      code[length++] = digit;
      if (target && (length > target->size() || (*target)[length - 1] != digit)) {
        *looked_at = k + 1;
        return length;
      }
    }
    if (length == kCodeLength) {
      *looked_at = k + 1;
      return length;
    }
    previous = digit;
  }
  while (length < kCodeLength) code[length++] = '0';
  return length;
}

}  // namespace

std::string PhoneticCode(std::string_view word, std::optional<std::string_view> target) {
  char code[kCodeLength];
  std::size_t looked_at;
  return std::string(code, Code(word, target ? &*target : nullptr, code, &looked_at));
}

bool HasPhoneticCode(std::string_view word, std::string_view target, std::size_t* looked_at) {
  char code[kCodeLength];
  std::size_t looked;
  const bool has = std::string_view(code, Code(word, &target, code, &looked)) == target;
  if (looked_at != nullptr) *looked_at = looked;
  return has;
}

}  // namespace searches
