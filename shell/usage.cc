/*
 * Answers the two information words of the command line with fixed texts. InformationRequested
 * looks at the first word and returns the text, or nullopt to let the program run; it prints
 * nothing itself. The --setup form described in the usage text is not answered here and gives
 * nullopt too.
 */
#include "shell/usage.h"

#include <string_view>

#ifndef QUORBIX_VERSION
#error "the build defines QUORBIX_VERSION from the project's version"
#endif

namespace shell {

std::optional<std::string> InformationRequested(int argc, char** argv) {
  // With no words argv[1] is a null pointer, from which a string_view must not be built.
  if (argc < 2) return std::nullopt;
  // A string_view compares characters and not pointers, and the whole word has to match: --he and
  // --HELP both give nullopt.
  const std::string_view first = argv[1];
  if (first == "--help") return UsageText();
  if (first == "--version") return VersionText();
  return std::nullopt;
}

std::string UsageText() {
  // Adjacent literals join into one text. Keep each line within 79 characters and the final line
  // end, since the tests check both.
  return "Usage: quorbix [SURNAME [NEXT-NAME [LEAST-NAME]]]\n"
         "       quorbix --setup DIR\n"
         "       quorbix --help | --version\n"
         "\n"
         "Searches a reference database of people named in published sources, by name,\n"
         "leading letters, sound, country and years, or source, on an 80x25 text screen\n"
         "with a one-letter menu.\n"
         "\n"
         "The database directory is the current directory: the program file (Quorbix.EXE,\n"
         "or the cover name it was given), the 155 data files and HELP.DOC. quorbix runs\n"
         "the program file it finds there and passes the command line on; the program\n"
         "file takes the same command line but --setup.\n"
         "  quorbix --setup DIR      copies the program, HELP.DOC and the demo database\n"
         "                           into DIR, a database directory of your own\n"
         "\n"
         "A name on the command line is searched for at once, before the menu:\n"
         "  quorbix VARLOW TAVIN     surname, next name and least name\n"
         "  quorbix 'KORV?'          every surname that begins with KORV\n"
         "\n"
         "With standard input not a terminal the program runs headless: the keys are\n"
         "read from standard input and each screen is written to standard output.\n"
         "NO_COLOR set and not empty: reverse video instead of colours.\n"
         "\n"
         "Exit status: 0 after \"X\" or at the end of headless input; 1 after a fatal\n"
         "error (its message also on standard error) or when an output file could not\n"
         "be closed; 2 when the terminal cannot be used; 128+N when signal N ended it.\n"
         "See quorbix(1).\n";
}

// The std::string comes first because two string literals cannot be added with +.
std::string VersionText() { return std::string("Quorbix ") + QUORBIX_VERSION + "\n"; }

}  // namespace shell
