// How a character from outside the program (typed at the keyboard, given on a command line,
// read from a table of people) stands in code page 437. One rule for every edge, so that a name
// is stored as it is searched for:
//   1. a character the code page holds is its own byte (ß, ñ, Ñ, ú);
//   2. a Latin letter it lacks is the same letter in the other case where the code page holds
//      that one (Ú as ú, È as è, Ÿ as ÿ, ı as I);
//   3. else its nearest letters (Ø as O, Ł as L, Œ as OE), from the host's transliteration
//      (platform/transliteration.h) handed in by the caller.
// A name then takes the form the database stores with ToFullCapitals (base/text.h): a letter
// whose capital the code page holds as that capital, any other as rule 1 to 3 made it.
#ifndef QUORBIX_BASE_CP437_LETTERS_H_
#define QUORBIX_BASE_CP437_LETTERS_H_

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The code page 437 bytes standing for a character the code page lacks, or nullopt when there
// are none.
using NearestLetters = std::optional<std::string> (*)(char32_t code_point);

struct Cp437Letters {
  enum class Way {
    kOwn,        // the character's own byte
    kOtherCase,  // the letter in its other case
    kNearest,    // its nearest letters
  };
  std::string bytes;
  Way way = Way::kOwn;
};

// The character in code page 437 by the rule above; rule 3 only when nearest is given. nullopt
// when no rule gives anything (a Chinese character, or one without nearest letters).
std::optional<Cp437Letters> LettersInCp437(char32_t code_point, NearestLetters nearest);

// The other case of a letter of ASCII, Latin-1 or Latin Extended-A (ſ's is S, ı's I, İ's i);
// the code point itself for any other character and for a letter with none (ß, ĸ, ŉ).
char32_t OtherCase(char32_t code_point);

// Text from outside the program (the command line) in code page 437, as typed text is taken:
// ASCII as it is, a UTF-8 character by LettersInCp437 (left out when it stands for nothing),
// and a byte that begins no valid sequence as that byte itself.
std::string Utf8ToCp437(std::string_view text, NearestLetters nearest);

}  // namespace base

#endif  // QUORBIX_BASE_CP437_LETTERS_H_
