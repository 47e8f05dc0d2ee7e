/*
 * Sorts the words after the command's name into options and operands, has CLI11 parse the options
 * alone, and answers questions about the result. The constructor does the parsing and turns a
 * refused option into UsageError, so a finished object holds an accepted command line and its
 * methods just look things up. The search for a help word is separate and works on the raw words.
 */
#include "quorbix_db/arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>

namespace dbtools {

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                     const std::vector<std::string>& valued) {
  CLI::App app;
  app.set_help_flag();
  // CLI11 keeps a reference to the map element and sets it during the parse; elements of a
  // std::map stay put while more are added.
  for (const std::string& flag : flags) app.add_flag(flag, flags_[flag]);
  std::map<std::string, CLI::Option*> options;  // the app's, gone with it
  for (const std::string& option : valued) {
    options[option] = app.add_option(option, values_[option])->type_name("VALUE");
  }
  std::vector<std::string> words;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      operands_.insert(operands_.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       args.end());
      break;
    }
    if (word.size() <= 2 || !word.starts_with("--")) {
      operands_.push_back(word);
      continue;
    }
    words.push_back(word);
    const bool takes_value = std::find(valued.begin(), valued.end(), word) != valued.end();
    // A valued option at the end or just before "--" goes in without its value, which CLI11
    // refuses. "--name=x" matches no entry of valued and goes in whole, for CLI11 to split.
    if (takes_value && i + 1 < args.size() && args[i + 1] != "--") words.push_back(args[++i]);
  }
  std::reverse(words.begin(), words.end());  // CLI11 takes them last first
  try {
    app.parse(words);
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }
  // Recorded apart from values_, so that Has can tell an option with an empty value from one not
  // given.
  for (const auto& [name, option] : options) {
    if (option->count() > 0) given_.insert(name);
  }
}

bool Arguments::Has(const std::string& option) const {
  const auto flag = flags_.find(option);
  if (flag != flags_.end()) return flag->second;
  return given_.count(option) > 0;
}

std::optional<std::string> Arguments::Value(const std::string& option) const {
  if (!Has(option)) return std::nullopt;
  return values_.at(option);
}

void Arguments::Expect(std::size_t count) const {
  if (operands_.size() != count) {
    throw UsageError(std::to_string(count) + (count == 1 ? " operand" : " operands") +
                     " expected, " + std::to_string(operands_.size()) + " given");
  }
}

bool AsksForHelp(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") return false;
    if (args[i] == "--help" || args[i] == "-h") return true;
  }
  return false;
}

}  // namespace dbtools
