/*
 * Finds the running program through the /proc/self/exe link, either as a path to open or resolved
 * to its directory.
 */
#include "platform/executable_path.h"

#include <unistd.h>

#include <climits>

namespace platform {

namespace {
constexpr char kSelf[] = "/proc/self/exe";
}  // namespace

std::string RunningExecutablePath() { return kSelf; }

std::string ExecutableDir() {
  char path[PATH_MAX];
  const ssize_t n = readlink(kSelf, path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, n);
  const std::size_t slash = exe.rfind('/');
  // "/prog" gives "/", not an empty string.
  return slash == std::string::npos ? "." : exe.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace platform
