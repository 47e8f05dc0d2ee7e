#include "platform/file_identity.h"

#include <sys/stat.h>

namespace platform {

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<FileId> IdOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdOf(st);
}

FileStatus StatusOf(const struct stat& st) {
  return FileStatus{IdOf(st), static_cast<uint32_t>(st.st_mode), static_cast<uint32_t>(st.st_uid),
                    static_cast<uint32_t>(st.st_gid), static_cast<int64_t>(st.st_size)};
}

}  // namespace platform
