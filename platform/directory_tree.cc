/*
 * Works on the entries of a directory through its open descriptor, so that a path renamed or
 * replaced meanwhile does not change which directory is meant. RemoveTree takes away one entry and
 * leaves the contents of a directory to EmptyTree, which recurses through descriptors opened from
 * their parents. Where a host call fails and the result has no value for it, the errno is thrown
 * as a Failure.
 */
#include "platform/directory_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

[[noreturn]] void ThrowErrno() { throw FailureFromErrno(errno); }

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

// Removes everything below the directory open at fd.
void EmptyTree(int fd) {
  // A second descriptor, because closedir closes the one given to fdopendir while fd is still
  // needed below. Opening "." also gives the listing a position of its own, which dup would share
  // with fd.
  const int list_fd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) ThrowErrno();
  DIR* d = fdopendir(list_fd);
  if (d == nullptr) {
    close(list_fd);
    ThrowErrno();
  }
  // The names are gathered before anything is removed, since readdir need not give a steady
  // listing of a directory that changes under it.
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      ThrowErrno();
    }
    if (S_ISDIR(st.st_mode)) {
      // The entry may have been swapped since fstatat; with O_NOFOLLOW the open fails on a
      // symbolic link instead of emptying the directory it leads to.
      const UniqueFd sub(openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub.valid()) ThrowErrno();
      EmptyTree(sub.get());
      if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) ThrowErrno();
    } else if (unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      ThrowErrno();
    }
  }
}

}  // namespace

EntryKind KindIn(const HeldDirectory& dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kMissing;
  return KindOfMode(st.st_mode);
}

std::vector<DirectoryEntry> EntriesOf(const HeldDirectory& dir) {
  const int list_fd = openat(dir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) ThrowErrno();
  DIR* d = fdopendir(list_fd);
  if (d == nullptr) {
    close(list_fd);
    ThrowErrno();
  }
  std::vector<DirectoryEntry> entries;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // An entry removed since readdir gave it is still listed, as kMissing.
    entries.push_back({name, KindIn(dir, name)});
  }
  closedir(d);
  return entries;
}

std::optional<HeldDirectory> SubdirectoryIn(const HeldDirectory& dir, const std::string& name) {
  const int fd = openat(dir.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR and ELOOP are how the open refuses a file or a symbolic link; other errors, such as
    // EACCES, are thrown.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return std::nullopt;
    ThrowErrno();
  }
  return HeldDirectory(UniqueFd(fd), dir.PathOf(name));
}

std::string RealPathOf(const HeldDirectory& dir) {
  char path[PATH_MAX];
  // On Linux this link reads as the directory's present path, so a rename after the open shows.
  const std::string link = "/proc/self/fd/" + std::to_string(dir.fd());
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return "";
  return std::string(path, static_cast<std::size_t>(n));
}

void RemoveTree(const HeldDirectory& dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    ThrowErrno();
  }
  if (!S_ISDIR(st.st_mode)) {
    if (unlinkat(dir.fd(), name.c_str(), 0) != 0 && errno != ENOENT) ThrowErrno();
    return;
  }
  const UniqueFd sub(openat(dir.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!sub.valid()) ThrowErrno();
  EmptyTree(sub.get());
  // AT_REMOVEDIR takes only an empty directory, hence EmptyTree first.
  if (unlinkat(dir.fd(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) ThrowErrno();
}

void MakeDirectoryIn(const HeldDirectory& dir, const std::string& name) {
  if (mkdirat(dir.fd(), name.c_str(), 0777) != 0) ThrowErrno();
}

void LinkOrCopyInto(const std::string& from_path, const HeldDirectory& dir,
                    const std::string& name) {
  if (linkat(AT_FDCWD, from_path.c_str(), dir.fd(), name.c_str(), 0) == 0) return;
  // These errors mean that no hard link can be made here, as across file systems (EXDEV), though a
  // copy may still succeed. Others, such as ENOENT for a missing source, end the call.
  if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP) ThrowErrno();
  const UniqueFd from(open(from_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) ThrowErrno();
  UniqueFd to(openat(dir.fd(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                     0666));
  if (!to.valid()) ThrowErrno();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(from.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure(kDeviceIoError);
    }
    if (n == 0) break;
    WriteAll(to.get(), std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  to.Close();
}

}  // namespace platform
