#include "platform/executable_path.h"

#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "platform/program_directory.h"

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

StartPath StartedFrom() {
  const char* start = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  std::string path = start == nullptr ? "" : start;
  if (path.empty()) {
    char exe[PATH_MAX];
    const ssize_t n = readlink(kSelf, exe, sizeof exe - 1);
    if (n > 0) path.assign(exe, static_cast<std::size_t>(n));
  }
  const std::size_t slash = path.rfind('/');
  StartPath started;
  started.name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string dir =
      slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  // The directory itself with its links followed: the entry in it stays as it is.
  const std::unique_ptr<char, decltype(&free)> real(realpath(dir.c_str(), nullptr), &free);
  started.dir = real ? real.get() : ExecutableDir();
  return started;
}

std::optional<FileId> RunningImageId() {
  struct stat running;
  if (stat(kSelf, &running) != 0) return std::nullopt;
  return IdOf(running);
}

std::optional<std::string> RunningExecutableEntry(const StartPath& start) {
  const std::optional<FileId> id = RunningImageId();
  if (!id) return std::nullopt;
  // The kernel follows the image's own file through renames; a removed one's link reads
  // "NAME (deleted)" and leads nowhere.
  char path[PATH_MAX];
  const ssize_t n = readlink(kSelf, path, sizeof path - 1);
  if (n > 0) {
    const std::string file(path, static_cast<std::size_t>(n));
    const std::size_t slash = file.rfind('/');
    const std::string dir = slash == 0 ? "/" : file.substr(0, slash);
    if (slash != std::string::npos && IdOfPath(file) == id && IdOfPath(dir) == IdOfPath(start.dir)) {
      return file;
    }
  }
  if (EntryLeadsTo(start.dir, start.name, *id)) {
    return (start.dir == "/" ? "" : start.dir) + "/" + start.name;
  }
  return std::nullopt;
}

}  // namespace platform
