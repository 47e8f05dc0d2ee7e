#include "platform/file_identity.h"

#include <sys/stat.h>

namespace platform {

FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

std::optional<FileId> IdOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdOf(st);
}

}  // namespace platform
