#include "base/cp437_letters.h"

#include <cstdint>

#include "base/cp437.h"

namespace base {
namespace {

// In Latin Extended-A the two cases of a letter stand side by side: the capital at the even
// code point in these ranges, at the odd one in the others.
constexpr bool CapitalIsEven(char32_t c) {
  return (c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177);
}
constexpr bool CapitalIsOdd(char32_t c) {
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
}

}  // namespace

char32_t OtherCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return c + 0x20;  // not the times sign
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return c - 0x20;  // nor the division sign
  switch (c) {
    case 0x00FF: return 0x0178;  // ÿ Ÿ
    case 0x0178: return 0x00FF;
    case 0x0130: return U'i';    // İ: the dotted capital I
    case 0x0131: return U'I';    // ı: the dotless small i
    case 0x017F: return U'S';    // ſ: the long s
    default: break;
  }
  if (CapitalIsEven(c)) return c ^ 1;
  if (CapitalIsOdd(c)) return (c & 1) ? c + 1 : c - 1;
  return c;
}

std::optional<Cp437Letters> LettersInCp437(char32_t code_point, NearestLetters nearest) {
  if (const std::optional<uint8_t> own = UnicodeToCp437(code_point)) {
    return Cp437Letters{std::string(1, static_cast<char>(*own)), Cp437Letters::Way::kOwn};
  }
  const char32_t other = OtherCase(code_point);
  if (other != code_point) {
    if (const std::optional<uint8_t> byte = UnicodeToCp437(other)) {
      return Cp437Letters{std::string(1, static_cast<char>(*byte)), Cp437Letters::Way::kOtherCase};
    }
  }
  if (nearest == nullptr) return std::nullopt;
  std::optional<std::string> letters = nearest(code_point);
  if (!letters || letters->empty()) return std::nullopt;
  return Cp437Letters{std::move(*letters), Cp437Letters::Way::kNearest};
}

std::string Utf8ToCp437(std::string_view text, NearestLetters nearest) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    std::size_t length = 1;
    const std::optional<char32_t> code_point =
        b < 0x80 ? std::nullopt : DecodeUtf8(text.substr(i), &length);
    if (!code_point) {
      out += static_cast<char>(b);
    } else if (const std::optional<Cp437Letters> letters = LettersInCp437(*code_point, nearest)) {
      out += letters->bytes;
    }
    i += length;
  }
  return out;
}

}  // namespace base
