// The words of a command line after the command's name: the options with their values, read
// by CLI11, and the operands in order. An option may stand anywhere; "--" ends the options. A
// word with one "-" is an operand, as it always was here (a directory "-db" that the quorbix
// command passes on): CLI11 would take it for an option, so it is given only the options.
#ifndef QUORBIX_QUORBIX_DB_ARGUMENTS_H_
#define QUORBIX_QUORBIX_DB_ARGUMENTS_H_

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "quorbix_db/tool_error.h"

namespace dbtools {

// A command line the tool cannot take: the usage hint follows the text.
struct UsageError : ToolError {
  using ToolError::ToolError;
};

class Arguments {
 public:
  // args[0] is the command's name; flags take no value, valued options take the next word.
  // Throws UsageError for an option the command does not take.
  Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags,
            const std::vector<std::string>& valued);

  bool Has(const std::string& option) const;
  std::optional<std::string> Value(const std::string& option) const;
  const std::vector<std::string>& operands() const { return operands_; }
  // Throws UsageError unless there are count operands.
  void Expect(std::size_t count) const;

 private:
  std::map<std::string, bool> flags_;
  std::map<std::string, std::string> values_;
  std::set<std::string> given_;  // the valued options given
  std::vector<std::string> operands_;
};

// "--help" or "-h" among the words of a command, before any "--".
bool AsksForHelp(const std::vector<std::string>& args);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_ARGUMENTS_H_
