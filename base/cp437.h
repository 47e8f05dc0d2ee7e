// Code page 437 and Unicode: the one table used at the terminal edge, with glyphs for the
// control bytes 0x00-0x1F and 0x7F as a PC screen shows them.
#ifndef QUORBIX_BASE_CP437_H_
#define QUORBIX_BASE_CP437_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

char32_t Cp437ToUnicode(uint8_t byte);
// The byte whose glyph is this code point; printable ASCII maps to itself. nullopt when code
// page 437 has no such glyph.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

void AppendUtf8(char32_t code_point, std::string* out);

// The length a UTF-8 sequence has when it begins with this byte: 2 to 4, or 1 for ASCII and for
// a byte that begins none.
std::size_t Utf8Length(uint8_t lead);
// The character of the UTF-8 sequence that bytes begin with, when they begin with a whole, valid
// one (no overlong form, no surrogate, nothing beyond Unicode); *length is then its length.
std::optional<char32_t> DecodeUtf8(std::string_view bytes, std::size_t* length);
std::string Cp437ToUtf8(std::string_view bytes);
// Cp437ToUtf8 appended to *out, whose room is kept from call to call.
void AppendCp437AsUtf8(std::string_view bytes, std::string* out);

}  // namespace base

#endif  // QUORBIX_BASE_CP437_H_
