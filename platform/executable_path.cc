#include "platform/executable_path.h"

#include <sys/stat.h>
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
  return slash == std::string::npos ? "." : exe.substr(0, slash == 0 ? 1 : slash);
}

std::optional<std::string> RunningExecutableFile() {
  char path[PATH_MAX];
  const ssize_t n = readlink(kSelf, path, sizeof path - 1);
  if (n <= 0) return std::nullopt;
  const std::string file(path, static_cast<std::size_t>(n));
  struct stat running;
  struct stat named;
  if (stat(kSelf, &running) != 0 || stat(file.c_str(), &named) != 0 ||
      running.st_dev != named.st_dev || running.st_ino != named.st_ino) {
    return std::nullopt;  // a removed file's link reads "NAME (deleted)"
  }
  return file;
}

}  // namespace platform
