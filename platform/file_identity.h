// A file's identity on the host: its device and inode, the same whatever the spelling, the
// symbolic links or the hard links by which it is reached.
#ifndef QUORBIX_PLATFORM_FILE_IDENTITY_H_
#define QUORBIX_PLATFORM_FILE_IDENTITY_H_

#include <sys/types.h>

#include <optional>
#include <string>

struct stat;

namespace platform {

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};

FileId IdOf(const struct stat& st);
// The identity of the file that path reaches, following symbolic links; nullopt when it
// reaches nothing.
std::optional<FileId> IdOfPath(const std::string& path);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_FILE_IDENTITY_H_
