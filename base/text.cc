/*
 * Treats text as single bytes, so changing case keeps the length and no locale is consulted.
 * Accented letters go through two 256-entry tables built at compile time from one list of pairs,
 * which full capitals and the letter comparison both rely on. The number and slice functions stand
 * apart from these.
 */
#include "base/text.h"

#include <array>
#include <string>

namespace base {
namespace {

struct LetterPair {
  uint8_t small;
  uint8_t capital;
};

constexpr LetterPair kAccentedPairs[] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
};

// Each byte's counterpart in the other case, from the pairs above; every other byte itself.
struct CaseTables {
  std::array<uint8_t, 256> capital;
  std::array<uint8_t, 256> small;
};

constexpr CaseTables kCase = [] {
  CaseTables t{};
  for (int b = 0; b < 256; ++b) {
    t.capital[b] = static_cast<uint8_t>(b);
    t.small[b] = static_cast<uint8_t>(b);
  }
  // Has to follow the identity loop, whose entries it replaces: 0x81 gets the capital 0x9A and
  // 0x9A the small 0x81, while capital[0x9A] stays 0x9A.
  for (const LetterPair& p : kAccentedPairs) {
    t.capital[p.small] = p.capital;
    t.small[p.capital] = p.small;
  }
  return t;
}();

}  // namespace

std::string ToCapitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

uint8_t AccentedCapital(uint8_t byte) { return kCase.capital[byte]; }

uint8_t AccentedSmall(uint8_t byte) { return kCase.small[byte]; }

std::string ToFullCapitals(std::string_view text) {
  std::string out = ToCapitals(text);
  for (char& c : out) c = static_cast<char>(AccentedCapital(static_cast<uint8_t>(c)));
  return out;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Equal bytes skip the lookup. The table leaves ASCII alone, so ü matches Ü but "a" does not
    // match "A".
    if (a[i] != b[i] && AccentedCapital(static_cast<uint8_t>(a[i])) !=
                            AccentedCapital(static_cast<uint8_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string NumberText(long value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

std::string_view NumberTextIn(long value, NumberRoom* room) {
  char* const end = room->data() + room->size();
  char* at = end;
  // Digits from the last, on the magnitude as unsigned: the most negative long has no positive.
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  // Runs at least once, so that 0 gets its digit. For 23 it stores 3, then 2 before it, and the
  // blank goes in front.
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  *--at = value < 0 ? '-' : ' ';
  return std::string_view(at, static_cast<std::size_t>(end - at));
}

std::string RightAligned(long value, int width) {
  std::string digits = std::to_string(value);
  // The comparison also keeps the unsigned subtraction from wrapping when the number is wider than
  // width.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

std::string_view Slice(std::string_view text, long pos, long length) {
  // Tested while still signed, since a negative value would turn into a huge size. A length past
  // the end is left to substr, which cuts it.
  if (pos < 0 || length <= 0 || pos >= static_cast<long>(text.size())) return {};
  return text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(length));
}

}  // namespace base
