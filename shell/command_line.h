// The command line: the text after the program's name, split into at most three words.
#ifndef QUORBIX_SHELL_COMMAND_LINE_H_
#define QUORBIX_SHELL_COMMAND_LINE_H_

#include <array>
#include <string>
#include <string_view>

namespace shell {

// The arguments joined by single blanks, as the text after the program's name, in code page
// 437: the arguments come in the locale's encoding (UTF-8) and are taken as typed text is.
// A first argument "--" only marks the end of options (so that "-- --help" searches for the
// surname --HELP) and is left out.
std::string CommandTail(int argc, char** argv);
// Leading blanks dropped, a to z in capitals, then split: every blank moves to the next word
// while on the first or second word; a blank on the third word ends the split.
std::array<std::string, 3> SplitCommandLine(std::string_view tail);

}  // namespace shell

#endif  // QUORBIX_SHELL_COMMAND_LINE_H_
