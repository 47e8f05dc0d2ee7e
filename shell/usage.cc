/*
 * Matches the first argument against two fixed words and returns the text for the caller to print.
 */
#include "shell/usage.h"

#include <string_view>

#include "shell/usage_text.h"

#ifndef QUORBIX_VERSION
#error "the build defines QUORBIX_VERSION from the project's version"
#endif

namespace shell {

std::optional<std::string> InformationRequested(int argc, char** argv) {
  // With argc 1, argv[1] is null, and a string_view cannot be built from null.
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help") return UsageText();
  if (first == "--version") return VersionText();
  return std::nullopt;
}

std::string UsageText() { return kUsageText; }

std::string VersionText() { return std::string("Quorbix ") + QUORBIX_VERSION + "\n"; }

}  // namespace shell
