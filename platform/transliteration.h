// The nearest letters in code page 437 for a character it lacks, as the C library's
// transliteration gives them (iconv's //TRANSLIT under a UTF-8 locale): "ø" becomes "o",
// "Ł" "L", "Œ" "OE", "ß" stays itself, being in the code page.
#ifndef QUORBIX_PLATFORM_TRANSLITERATION_H_
#define QUORBIX_PLATFORM_TRANSLITERATION_H_

#include <optional>
#include <string>

namespace platform {

// The code page 437 bytes standing for the character; nullopt when the library knows none
// (a Chinese character) or gives a control byte.
std::optional<std::string> TransliterateToCp437(char32_t code_point);

// A character from outside the program (a key, a command-line word) in code page 437 by the one
// rule of base/cp437_letters.h, these nearest letters last: Ú as ú, Ø as O. nullopt when no
// rule gives anything.
std::optional<std::string> CharacterInCp437(char32_t code_point);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_TRANSLITERATION_H_
