// Code page 437 and Unicode: the one table used at the terminal edge, with glyphs for the
// control bytes 0x00-0x1F and 0x7F as a PC screen shows them.
#ifndef QUORBIX_PLATFORM_CP437_H_
#define QUORBIX_PLATFORM_CP437_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

char32_t Cp437ToUnicode(uint8_t byte);
// The byte whose glyph is this code point; printable ASCII maps to itself. nullopt when code
// page 437 has no such glyph.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

void AppendUtf8(char32_t code_point, std::string* out);
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_CP437_H_
