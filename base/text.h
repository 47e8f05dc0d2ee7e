// Small text rules shared by every layer: capitals, numbers as the program prints them.
#ifndef QUORBIX_BASE_TEXT_H_
#define QUORBIX_BASE_TEXT_H_

#include <string>
#include <string_view>

namespace base {

// Turns a to z into capitals; every other byte stays as it is (never the locale's rules).
std::string ToCapitals(std::string_view text);
// A whole number as printed: a leading blank when it is 0 or more, "-" otherwise.
std::string NumberText(long value);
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
