#include "base/text.h"

#include <string>

namespace base {

std::string ToCapitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string NumberText(long value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

std::string RightAligned(long value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

std::string_view Slice(std::string_view text, long pos, long length) {
  if (pos < 0 || length <= 0 || pos >= static_cast<long>(text.size())) return {};
  return text.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(length));
}

}  // namespace base
