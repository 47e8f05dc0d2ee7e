#include "platform/file_identity.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool IsOneOf(const std::string& path, const std::vector<std::string>& others) {
  struct stat target;
  if (stat(path.c_str(), &target) != 0) return false;
  for (const std::string& other : others) {
    struct stat st;
    if (stat(other.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
      return true;
    }
  }
  return false;
}

namespace {

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

bool LiesIn(const std::string& path, const std::string& dir) {
  std::string target = path;
  // As many links as the kernel follows before it gives up (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    char link[PATH_MAX];
    const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) break;  // not a symbolic link: the name itself
    link[n] = '\0';
    target = link[0] == '/' ? std::string(link) : DirectoryOf(target) + "/" + link;
  }
  return IsOneOf(DirectoryOf(target), {dir});
}

}  // namespace platform
