/*
 * Turns the program's arguments into three words in two steps: one function joins them into a
 * single code page 437 text, the other capitalises and splits such a text, so a blank inside a
 * quoted argument separates words too.
 */
#include "shell/command_line.h"

#include "base/cp437_letters.h"
#include "base/text.h"
#include "platform/transliteration.h"

namespace shell {

namespace {
constexpr std::string_view kEndOfOptions = "--";
}  // namespace

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  const int first = argc > 1 && std::string_view(argv[1]) == kEndOfOptions ? 2 : 1;
  for (int i = first; i < argc; ++i) {
    if (i > first) tail += ' ';
    tail += argv[i];
  }
  return base::Utf8ToCp437(tail, &platform::TransliterateToCp437);
}

std::array<std::string, 3> SplitCommandLine(std::string_view tail) {
  std::size_t start = tail.find_first_not_of(' ');
  const std::string text =
      base::ToCapitals(start == std::string_view::npos ? "" : tail.substr(start));
  std::array<std::string, 3> words;
  int index = 0;
  for (char c : text) {
    if (c != ' ') {
      words[index] += c;
    } else if (index < 2) {
      // Two blanks in a row leave a word empty: "A  B" gives "A", "" and "B".
      ++index;
    } else {
      break;
    }
  }
  return words;
}

}  // namespace shell
