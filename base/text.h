// Small text rules shared by every layer: capitals, numbers as the program prints them.
#ifndef QUORBIX_BASE_TEXT_H_
#define QUORBIX_BASE_TEXT_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Turns a to z into capitals; every other byte stays as it is (never the locale's rules).
std::string ToCapitals(std::string_view text);

// The letters of code page 437 beyond ASCII that it holds in both cases: ü Ü, é É, ä Ä, å Å,
// ç Ç, æ Æ, ö Ö, ñ Ñ. The capital of a small one of them; every other byte as it is.
uint8_t AccentedCapital(uint8_t byte);
// The small of a capital one of them; every other byte as it is.
uint8_t AccentedSmall(uint8_t byte);
// Whether the byte is the small one of such a pair.
inline bool IsSmallAccented(uint8_t byte) { return AccentedCapital(byte) != byte; }
// Text in full capitals: a to z and the small letters of the pairs above in capitals.
std::string ToFullCapitals(std::string_view text);
// Whether a and b are the same text once the letters of the pairs above are taken in one case
// (ASCII compares as it is): how a typed name meets a name of the database.
bool SameLetters(std::string_view a, std::string_view b);
// Whether text begins with letters, compared as SameLetters compares.
inline bool BeginsWithLetters(std::string_view text, std::string_view letters) {
  return text.size() >= letters.size() && SameLetters(text.substr(0, letters.size()), letters);
}
// A whole number as printed: a leading blank when it is 0 or more, "-" otherwise.
std::string NumberText(long value);
// Room for the text of any long: a blank or "-" and up to 19 digits.
using NumberRoom = std::array<char, 20>;
// NumberText(value) written at the end of *room, with no string made for it; the view is
// valid while *room is.
std::string_view NumberTextIn(long value, NumberRoom* room);
// NumberText(value) appended to *out.
inline void AppendNumberText(long value, std::string* out) {
  NumberRoom room;
  out->append(NumberTextIn(value, &room));
}
// Right-aligned in width characters (a wider number is written whole).
std::string RightAligned(long value, int width);
// Up to length bytes of text from pos (counted from 0); empty where pos lies outside the text
// or length is not positive.
std::string_view Slice(std::string_view text, long pos, long length);
// Bytes compared by unsigned value; a shorter text sorts before a longer one it begins.
inline int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char>::compare uses unsigned comparison
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace base

#endif  // QUORBIX_BASE_TEXT_H_
