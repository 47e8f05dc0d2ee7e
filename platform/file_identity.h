// A file's identity on the host: its device and inode, the same whatever the spelling, the
// symbolic links, the hard links or the mounts by which it is reached; and the little of its
// status that the program asks about, in types of its own.
#ifndef QUORBIX_PLATFORM_FILE_IDENTITY_H_
#define QUORBIX_PLATFORM_FILE_IDENTITY_H_

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace platform {

struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

FileId IdOf(const struct stat& st);
// The identity of the file that path reaches, following symbolic links; nullopt when it
// reaches nothing.
std::optional<FileId> IdOfPath(const std::string& path);

// A file's status as it was looked at.
struct FileStatus {
  FileId id;
  uint32_t mode = 0;  // the type and the permission bits, as st_mode holds them
  uint32_t uid = 0;
  uint32_t gid = 0;
  int64_t size = 0;
};

FileStatus StatusOf(const struct stat& st);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_FILE_IDENTITY_H_
