/*
 * Looks up, lists, removes and renames names in one directory, asking the file system afresh on
 * each call. Functions that need more than one step on a directory work relative to an open
 * descriptor, so the steps meet the same directory even when its path changes in between. Files
 * are matched by the identity IdOf takes from their stat data, not by name or content. The queries
 * answer failure with false or an empty list, while RemoveName and RenameWithoutReplacing throw.
 */
#include "platform/program_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"

namespace platform {
namespace {

UniqueFd OpenDirectory(const std::string& dir) {
  return UniqueFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The flags of 0 make fstatat follow symbolic links, so a link counts as its target, and a link to
// nothing fails the call and gives false.
bool Reaches(int dir_fd, const std::string& name, const FileId& id) {
  struct stat st;
  return fstatat(dir_fd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode) && IdOf(st) == id;
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& dir) : fd_(OpenDirectory(dir)) {
  if (!fd_.valid()) return;
  // A flock lock belongs to the open file description, so a second DirectoryLock on the directory
  // is refused even within the same process.
  while (flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) state_ = State::kHeldByOther;
    // Without the lock the descriptor has no use. state_ keeps its initial kNone unless the line
    // above changed it.
    fd_ = UniqueFd();
    return;
  }
  state_ = State::kHeld;
}

bool DirectoryTakesNewFiles(const std::string& dir) {
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool NameTaken(const std::string& dir, const std::string& name) {
  struct stat st;
  return lstat((dir + "/" + name).c_str(), &st) == 0;
}

std::vector<std::string> OtherNamesOf(const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  const UniqueFd dir_fd = OpenDirectory(dir);
  struct stat st;
  // A link count below 2 means that no other name exists anywhere, which spares reading the
  // directory.
  if (!dir_fd.valid() || fstatat(dir_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode) || st.st_nlink < 2) {
    return names;
  }
  // closedir closes the descriptor its stream was given, so the stream gets a duplicate and dir_fd
  // stays open for the lookups in the loop.
  DIR* d = fdopendir(dup(dir_fd.get()));
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    struct stat other;
    if (e->d_name != name &&
        fstatat(dir_fd.get(), e->d_name, &other, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(other.st_mode) && IdOf(other) == IdOf(st)) {
      names.emplace_back(e->d_name);
    }
  }
  closedir(d);
  // readdir returns entries in no defined order.
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveName(const std::string& dir, const std::string& name) {
  const UniqueFd dir_fd = OpenDirectory(dir);
  if (!dir_fd.valid() || unlinkat(dir_fd.get(), name.c_str(), 0) != 0) {
    throw FailureFromErrno(errno);
  }
}

void RenameWithoutReplacing(const HeldDirectory& dir, const std::string& from,
                            const std::string& to) {
  const int d = dir.fd();
  if (renameat2(d, from.c_str(), d, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno == EEXIST) throw Failure(kFileAlreadyExists);
  // These three errors are taken to mean that the call or its flag is not supported here. Others,
  // such as ENOENT for a missing from, are final.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw FailureFromErrno(errno);
  // A file system that cannot refuse in the rename itself: a hard link refuses a name that is
  // taken, where there are hard links. A kill between the link and the removal leaves one file
  // under both names, which the next reconfiguration takes back to one.
  if (linkat(d, from.c_str(), d, to.c_str(), 0) == 0) {
    unlinkat(d, from.c_str(), 0);
    return;
  }
  if (errno == EEXIST) throw Failure(kFileAlreadyExists);
  if (errno != EPERM && errno != EOPNOTSUPP) throw FailureFromErrno(errno);
  struct stat st;
  if (fstatat(d, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) throw Failure(kFileAlreadyExists);
  if (renameat(d, from.c_str(), d, to.c_str()) != 0) throw FailureFromErrno(errno);
}

bool EntryLeadsTo(const std::string& dir, const std::string& name, const FileId& id) {
  const UniqueFd dir_fd = OpenDirectory(dir);
  return dir_fd.valid() && !name.empty() && Reaches(dir_fd.get(), name, id);
}

}  // namespace platform
