#include "base/cp437.h"

#include <array>
#include <cstring>

namespace base {
namespace {

// The glyph of every byte as a PC screen shows it. Bytes 0x01-0x1F and 0x7F are pictures here
// (smileys, arrows, the house), not control codes; byte 0 shows as a blank and 0xFF is the
// no-break space.
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 0x7F: the house
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0: box drawing and blocks
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: Greek and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  // Printable ASCII first, so that the blank is byte 32, not byte 0.
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<uint8_t>(code_point);
  if (code_point < 0x20 || code_point == 0x7F) return std::nullopt;  // control codes
  for (int b = 1; b < 256; ++b) {
    if (kGlyphs[b] == code_point) return static_cast<uint8_t>(b);
  }
  if (code_point == 0x03B2) return 0xE1;  // Greek beta is drawn by the sharp s
  return std::nullopt;
}

void AppendUtf8(char32_t code_point, std::string* out) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = 0xFFFD;  // not a character: the replacement mark
  }
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::size_t Utf8Length(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

std::optional<char32_t> DecodeUtf8(std::string_view bytes, std::size_t* length) {
  if (bytes.empty()) return std::nullopt;
  const uint8_t lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) {
    *length = 1;
    return lead;
  }
  const std::size_t n = Utf8Length(lead);
  if (n == 1 || bytes.size() < n) return std::nullopt;
  static constexpr char32_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t code_point = lead & kLeadBits[n];
  for (std::size_t i = 1; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (c & 0x3F);
  }
  if (code_point < kSmallest[n] || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return std::nullopt;  // an overlong form, a surrogate or beyond Unicode
  }
  *length = n;
  return code_point;
}

namespace {

// The UTF-8 bytes of every byte's glyph (at most three: every glyph lies below U+10000), and
// how many there are.
struct Utf8Glyph {
  std::array<char, 3> bytes;
  uint8_t size;
};
constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t b = 0; b < 256; ++b) {
    const char32_t c = kGlyphs[b];
    Utf8Glyph& g = glyphs[b];
    if (c < 0x80) {
      g = {{static_cast<char>(c), 0, 0}, 1};
    } else if (c < 0x800) {
      g = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
    } else {
      g = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))},
           3};
    }
  }
  return glyphs;
}();
static_assert([] {
  for (char32_t c : kGlyphs) {
    if (c >= 0x10000) return false;
  }
  return true;
}());

}  // namespace

// Whether all eight bytes of word lie from 32 to 126, where code page 437 and UTF-8 agree: none
// is below 32, none above 126 (high bit set after adding 1 to 127) and none has its own high
// bit set.
bool AllPlainAscii(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  const uint64_t below_32 = (word - 32 * kOnes) & ~word;
  const uint64_t above_126 = word + kOnes;
  return ((below_32 | above_126 | word) & kHighBits) == 0;
}

void AppendCp437AsUtf8(std::string_view bytes, std::string* out) {
  const std::size_t start = out->size();
  out->resize(start + bytes.size() * 3);
  char* const first = out->data() + start;
  char* at = first;
  const char* next = bytes.data();
  const char* const end = next + bytes.size();
  while (next < end) {
    // Result text is mostly plain ASCII: eight such bytes are copied as they are.
    uint64_t word;
    if (end - next >= 8 && (std::memcpy(&word, next, 8), AllPlainAscii(word))) {
      std::memcpy(at, next, 8);
      at += 8;
      next += 8;
      continue;
    }
    const Utf8Glyph& g = kUtf8Glyphs[static_cast<uint8_t>(*next++)];
    std::memcpy(at, g.bytes.data(), 3);  // the room is there: three bytes a byte
    at += g.size;
  }
  out->resize(start + static_cast<std::size_t>(at - first));
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  AppendCp437AsUtf8(bytes, &out);
  return out;
}

}  // namespace base
