// The two words the command line answers itself: "--help" and "--version" as the first word,
// exactly so. Every other first word is a surname for the name search.
#ifndef QUORBIX_SHELL_USAGE_H_
#define QUORBIX_SHELL_USAGE_H_

#include <optional>
#include <string>

namespace shell {

// The text to print and exit on, or nullopt when the command line is for the program.
std::optional<std::string> InformationRequested(int argc, char** argv);

std::string UsageText();
std::string VersionText();  // "Quorbix " and the version, one line

}  // namespace shell

#endif  // QUORBIX_SHELL_USAGE_H_
