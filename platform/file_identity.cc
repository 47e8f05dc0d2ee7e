#include "platform/file_identity.h"

#include <sys/stat.h>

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

}  // namespace platform
