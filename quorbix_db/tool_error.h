// The one error of the tool's commands. What fails below them (a step of std::filesystem, a
// platform::Failure of the program's file and record layers) becomes a ToolError where it
// happens, with a text that names the file; RunCommand prints it after "quorbix-db: " and ends
// the command with status 2, or 1 for a database that cannot be read whole (DatabaseFault).
#ifndef QUORBIX_QUORBIX_DB_TOOL_ERROR_H_
#define QUORBIX_QUORBIX_DB_TOOL_ERROR_H_

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace dbtools {

struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The database cannot be read whole: exit status 1, the file named in the text.
struct DatabaseFault : ToolError {
  using ToolError::ToolError;
};

// Throws ToolError("cannot STEP PATH: REASON") when ec holds a failure.
void ThrowOnFailure(const std::error_code& ec, std::string_view step,
                    const std::filesystem::path& path);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_TOOL_ERROR_H_
