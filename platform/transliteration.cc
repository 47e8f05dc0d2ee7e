#include "platform/transliteration.h"

#include <iconv.h>
#include <locale.h>

#include <array>

#include "base/cp437.h"
#include "base/cp437_letters.h"

namespace platform {
namespace {

// The transliteration tables belong to the locale's character class: the C locale has almost
// none, so a UTF-8 locale is taken for the call, whatever the user's own is.
class Utf8Locale {
 public:
  Utf8Locale() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", ""}) {
      locale_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
      if (locale_ != static_cast<locale_t>(0)) break;
    }
    if (locale_ != static_cast<locale_t>(0)) previous_ = uselocale(locale_);
  }
  ~Utf8Locale() {
    if (locale_ == static_cast<locale_t>(0)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace

std::optional<std::string> TransliterateToCp437(char32_t code_point) {
  const Utf8Locale locale;
  const iconv_t cd = iconv_open("CP437//TRANSLIT", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in;
  base::AppendUtf8(code_point, &in);
  std::array<char, 32> out{};
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  const std::size_t converted = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  iconv_close(cd);
  if (converted == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  const std::string result(out.data(), out_at);
  // A "?" is the library's mark for a character it has nothing for.
  if (result.empty() || (result.find('?') != std::string::npos && code_point != U'?')) {
    return std::nullopt;
  }
  for (char c : result) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  return result;
}

std::optional<std::string> CharacterInCp437(char32_t code_point) {
  std::optional<base::Cp437Letters> letters =
      base::LettersInCp437(code_point, &TransliterateToCp437);
  if (!letters) return std::nullopt;
  return std::move(letters->bytes);
}

}  // namespace platform
