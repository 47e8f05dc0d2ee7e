#include "platform/held_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"
#include "platform/folded_names.h"
#include "platform/host_paths.h"

namespace platform {
namespace {

// A directory, or a symbolic link to one: a file's name on a directory names no file.
bool IsDirectoryEntry(int dir_fd, const dirent& e) {
  if (e.d_type == DT_DIR) return true;
  if (e.d_type == DT_REG) return false;
  struct stat st;
  return fstatat(dir_fd, e.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HeldDirectory HeldDirectory::Open(const std::string& path) {
  const char* at = path.empty() ? "." : path.c_str();
  // Readable where it may be: a readable descriptor can be flushed, locked and listed. A
  // directory the process may only pass through is held all the same.
  int fd = open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = open(at, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FailureFromErrno(errno);
  return HeldDirectory(UniqueFd(fd), path.empty() ? "." : path);
}

HeldDirectory::HeldDirectory(UniqueFd fd, std::string path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

std::string HeldDirectory::PathOf(const std::string& name) const {
  return JoinPath(path_, name);
}

FileId HeldDirectory::id() const {
  struct stat st {};
  fstat(fd_.get(), &st);
  return IdOf(st);
}

HeldDirectory HeldDirectory::Duplicate() const {
  const int fd = fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw FailureFromErrno(errno);
  return HeldDirectory(UniqueFd(fd), path_);
}

bool HeldDirectory::HoldsAnyOf(const std::vector<std::string>& names,
                               std::string_view besides) const {
  // Its own descriptor for the listing: the held one keeps its place for the others.
  const int list_fd = openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return false;
  DIR* d = fdopendir(list_fd);
  if (d == nullptr) {
    close(list_fd);
    return false;
  }
  bool found = false;
  while (!found) {
    const dirent* e = readdir(d);
    if (e == nullptr) break;
    if (!besides.empty() && besides == e->d_name) continue;
    for (const std::string& name : names) {
      if (FoldedEqual(e->d_name, name)) {
        found = !IsDirectoryEntry(dirfd(d), *e);
        break;
      }
    }
  }
  closedir(d);
  return found;
}

}  // namespace platform
