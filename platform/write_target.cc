#include "platform/write_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/errors.h"
#include "platform/folded_names.h"
#include "platform/host_paths.h"

namespace platform {
namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows before it gives up (ELOOP)

// openat, again after an interruption (a FIFO's open waits for its reader).
int OpenAt(int dir_fd, const std::string& name, int flags) {
  int fd;
  do {
    fd = openat(dir_fd, name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Failure OpenFailure(int err) {
  if (err == ENOENT || err == ENOTDIR) return Failure(kPathNotFound);
  if (err == ELOOP) return Failure(kPathFileAccessError);
  return FailureFromErrno(err);
}

// The target of the symbolic link name in the directory dir (whose path is dir_path), as a
// path from where the link stands.
std::optional<std::string> LinkTarget(int dir_fd, const std::string& dir_path,
                                      const std::string& name) {
  char link[PATH_MAX];
  const ssize_t n = readlinkat(dir_fd, name.c_str(), link, sizeof link - 1);
  if (n <= 0) return std::nullopt;
  link[n] = '\0';
  if (link[0] == '/') return std::string(link);
  return (dir_path == "/" ? dir_path : dir_path + "/") + link;
}

// Removes the file that this open made, unless another has taken its name since.
void RemoveCreated(const HeldDirectory& dir, const std::string& name, const FileId& made) {
  struct stat now;
  if (fstatat(dir.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(now) == made) {
    unlinkat(dir.fd(), name.c_str(), 0);
  }
}

bool IsRegular(uint32_t mode) { return S_ISREG(static_cast<mode_t>(mode)); }

}  // namespace

TargetWriter::TargetWriter(WriteTarget target) : target_(std::move(target)) {
  if (!target_.stream) replacement_ = std::make_unique<Replacement>(target_.dir, target_.name);
}

TargetWriter::~TargetWriter() {
  if (committed_ || !target_.created) return;
  replacement_.reset();
  RemoveCreated(target_.dir, target_.name, target_.status.id);
}

void TargetWriter::Write(std::string_view bytes) {
  if (replacement_) {
    replacement_->Write(bytes);
  } else {
    WriteAll(target_.fd.get(), bytes);
  }
}

void TargetWriter::Commit() {
  if (replacement_) {
    replacement_->Commit(
        FileOwnership{target_.status.uid, target_.status.gid, target_.status.mode});
  } else {
    target_.fd.Close();
  }
  target_.made = RemovedAtSignal();
  committed_ = true;
}

void WriteGuard::ProtectFile(const std::string& path) {
  if (std::optional<FileId> id = IdOfPath(path)) files_.push_back(*id);
}

void WriteGuard::ReserveNames(const std::string& dir, const std::vector<std::string>& names) {
  if (std::optional<FileId> id = IdOfPath(dir)) reserved_.push_back({*id, names});
}

void WriteGuard::ProtectNames(const std::string& dir, const std::vector<std::string>& names) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;  // a missing directory holds nothing, and nothing is made in it
  std::vector<std::string> folded;
  for (const std::string& name : names) folded.push_back(Folded(name));
  std::sort(folded.begin(), folded.end());
  while (dirent* e = readdir(d)) {
    if (!std::binary_search(folded.begin(), folded.end(), Folded(e->d_name))) continue;
    // The file it names now, whatever its names and its link count: a bind mount of it, or a
    // path through another mount, reaches the same device and inode with a single link.
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) files_.push_back(IdOf(st));
  }
  closedir(d);
  ReserveNames(dir, names);
}

void WriteGuard::ReserveNamesWhere(const std::vector<std::string>& names, DirectoryTest holds) {
  where_.push_back({names, std::move(holds)});
}

void WriteGuard::CloseDirectory(const std::string& dir) {
  if (std::optional<FileId> id = IdOfPath(dir)) closed_dirs_.push_back(*id);
}

WriteGuard::Refusal WriteGuard::Check(const FileStatus& file, const HeldDirectory& dir,
                                      std::string_view name, bool made) const {
  if (std::find(files_.begin(), files_.end(), file.id) != files_.end()) return Refusal::kReserved;
  if (refuse_executables_ && IsRegular(file.mode) && (file.mode & 0111) != 0) {
    return Refusal::kReserved;
  }
  // A file that has a reserved name is one of those protected, wherever it lies.
  const FileId dir_id = dir.id();
  if (IsReservedName(dir, dir_id, name, made)) return Refusal::kReserved;
  if (std::find(closed_dirs_.begin(), closed_dirs_.end(), dir_id) != closed_dirs_.end()) {
    return Refusal::kClosedDirectory;
  }
  return Refusal::kNone;
}

WriteGuard::Refusal WriteGuard::CheckPlace(const HeldDirectory& dir, std::string_view name) const {
  const FileId dir_id = dir.id();
  if (std::find(closed_dirs_.begin(), closed_dirs_.end(), dir_id) != closed_dirs_.end()) {
    return Refusal::kClosedDirectory;
  }
  return IsReservedName(dir, dir_id, name, false) ? Refusal::kReserved : Refusal::kNone;
}

bool WriteGuard::IsReservedName(const HeldDirectory& dir, FileId dir_id, std::string_view name,
                                bool made) const {
  const auto named = [name](const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [name](const std::string& n) { return FoldedEqual(n, name); });
  };
  for (const ReservedNames& r : reserved_) {
    if (r.dir == dir_id && named(r.names)) return true;
  }
  for (const NamesWhere& w : where_) {
    if (named(w.names) && w.holds(dir, made ? name : std::string_view())) return true;
  }
  return false;
}

WriteTarget OpenForWriting(const std::string& host_path, const WriteGuard& guard, bool readable,
                           Streams streams) {
  const int access = (readable ? O_RDWR : O_WRONLY) | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  std::string path = host_path;
  // Each symbolic link followed is a step, and so is a look again at a name that another
  // process changed between the look and the open.
  for (int steps = 0; steps <= kMaxLinks; ++steps) {
    const std::string dir_path = DirectoryOf(path);
    const std::string name = BaseNameOf(path);
    if (name.empty() || name == "." || name == "..") throw Failure(kPathFileAccessError);
    // The directory is held from here on: what is checked, made, opened and later replaced
    // is in this one, whatever its path reaches meanwhile.
    int held_fd = open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held_fd < 0 && errno == EACCES) {
      held_fd = open(dir_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (held_fd < 0) throw OpenFailure(errno);
    HeldDirectory dir(UniqueFd(held_fd), dir_path);

    // What stands at the name is looked at without opening it: opening a device may act (a
    // tape rewinds, a watchdog starts), and a FIFO would wait for its reader.
    const UniqueFd seen_fd(OpenAt(dir.fd(), name, O_PATH | O_NOFOLLOW));
    struct stat seen;
    bool created = false;
    RemovedAtSignal made;
    int fd;
    if (!seen_fd.valid()) {
      if (errno != ENOENT) throw OpenFailure(errno);
      // A new file: never made where the guard refuses the place. O_EXCL makes it only where
      // no name stands, a symbolic link included, so it is made in the directory checked.
      const WriteGuard::Refusal place = guard.CheckPlace(dir, name);
      if (place != WriteGuard::Refusal::kNone) throw WriteRefused{place};
      int open_errno = 0;
      {
        // Made and registered for removal at a signal in one step.
        const SignalsHeld held;
        fd = OpenAt(dir.fd(), name, access | O_CREAT | O_EXCL);
        open_errno = errno;
        if (fd >= 0) made = RemovedAtSignal(dir, name);
      }
      if (fd < 0 && open_errno == EEXIST) continue;  // made by another since: looked at again
      if (fd < 0) throw OpenFailure(open_errno);
      created = true;
    } else {
      if (fstat(seen_fd.get(), &seen) != 0) throw FailureFromErrno(errno);
      if (S_ISLNK(seen.st_mode)) {
        const std::optional<std::string> target = LinkTarget(dir.fd(), dir_path, name);
        if (!target) continue;  // replaced since: looked at again
        path = *target;
        continue;
      }
      const WriteGuard::Refusal refusal = guard.Check(StatusOf(seen), dir, name);
      if (refusal != WriteGuard::Refusal::kNone) throw WriteRefused{refusal};
      const bool stream = S_ISFIFO(seen.st_mode) || S_ISCHR(seen.st_mode);
      if (!S_ISREG(seen.st_mode) && !(stream && streams == Streams::kWritten)) {
        throw Failure(kPathFileAccessError);  // a directory, a socket, a device or FIFO refused
      }
      fd = OpenAt(dir.fd(), name, access);
      if (fd < 0 && (errno == ENOENT || errno == ELOOP)) continue;  // replaced since
      if (fd < 0 && errno == ENXIO && S_ISFIFO(seen.st_mode)) {
        fd = OpenAt(dir.fd(), name, access & ~O_NONBLOCK);  // waits for the FIFO's reader
      }
      if (fd < 0) throw OpenFailure(errno);
    }
    WriteTarget target;
    target.fd = UniqueFd(fd);
    target.created = created;
    target.made = std::move(made);
    target.path = path;
    target.name = name;
    struct stat opened;
    if (fstat(fd, &opened) != 0) throw FailureFromErrno(errno);
    target.status = StatusOf(opened);
    if (created) {
      const WriteGuard::Refusal refusal = guard.Check(target.status, dir, name, /*made=*/true);
      if (refusal != WriteGuard::Refusal::kNone) {
        RemoveCreated(dir, name, target.status.id);
        throw WriteRefused{refusal};
      }
    } else if (!(IdOf(opened) == IdOf(seen))) {
      continue;  // another file put at the name since it was checked: looked at again
    }
    if (S_ISREG(opened.st_mode)) {
      // Taken before anything is read or written: another run's lines may follow its end mark
      // any moment.
      if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        if (created) RemoveCreated(dir, name, target.status.id);
        throw Failure(kFileAlreadyOpen);
      }
    } else {
      target.stream = true;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    target.dir = std::move(dir);
    return target;
  }
  throw Failure(kPathFileAccessError);  // too many symbolic links
}

}  // namespace platform
