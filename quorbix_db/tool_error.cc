/*
 * Turns a failed std::error_code into a ToolError that ends with the system's reason, and returns
 * quietly otherwise.
 */
#include "quorbix_db/tool_error.h"

namespace dbtools {

void ThrowOnFailure(const std::error_code& ec, std::string_view step,
                    const std::filesystem::path& path) {
  if (!ec) return;
  throw ToolError("cannot " + std::string(step) + " " + path.string() + ": " + ec.message());
}

}  // namespace dbtools
