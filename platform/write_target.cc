#include "platform/write_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/errors.h"

namespace platform {
namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows before it gives up (ELOOP)

char FoldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool FoldedEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldLetter(x) == FoldLetter(y); });
}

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
void RemoveCreated(int dir_fd, const std::string& name, const struct stat& made) {
  struct stat now;
  if (fstatat(dir_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
      now.st_ino == made.st_ino) {
    unlinkat(dir_fd, name.c_str(), 0);
  }
}

}  // namespace

TargetWriter::TargetWriter(WriteTarget target) : target_(std::move(target)) {
  if (!target_.stream) replacement_ = std::make_unique<Replacement>(target_.path);
}

TargetWriter::~TargetWriter() {
  if (committed_ || !target_.created) return;
  replacement_.reset();
  // The file that the open made, unless another has taken its name since.
  struct stat now;
  if (lstat(target_.path.c_str(), &now) == 0 && now.st_dev == target_.status.st_dev &&
      now.st_ino == target_.status.st_ino) {
    unlink(target_.path.c_str());
  }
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
    replacement_->Commit(FileOwnership{target_.status.st_uid, target_.status.st_gid,
                                       target_.status.st_mode});
  } else {
    target_.fd.Close();
  }
  target_.made = RemovedAtSignal();
  committed_ = true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
  const std::string prefix = dir.back() == '/' ? dir : dir + "/";
  std::vector<std::string> folded;
  for (const std::string& name : names) {
    std::string f = name;
    for (char& c : f) c = FoldLetter(c);
    folded.push_back(std::move(f));
  }
  std::sort(folded.begin(), folded.end());
  std::string entry;
  while (dirent* e = readdir(d)) {
    entry = e->d_name;
    for (char& c : entry) c = FoldLetter(c);
    if (!std::binary_search(folded.begin(), folded.end(), entry)) continue;
    if (e->d_type == DT_REG) {
      linked_files_.push_back(prefix + e->d_name);
      continue;
    }
    // A symbolic link (or an entry of a kind the directory does not tell): the file it names
    // now, whatever its names.
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) files_.push_back(IdOf(st));
  }
  closedir(d);
  ReserveNames(dir, names);
}

void WriteGuard::CloseDirectory(const std::string& dir) {
  if (std::optional<FileId> id = IdOfPath(dir)) closed_dirs_.push_back(*id);
}

WriteGuard::Refusal WriteGuard::Check(const struct stat& file, const struct stat& dir,
                                      std::string_view name) const {
  const FileId file_id = IdOf(file);
  if (std::find(files_.begin(), files_.end(), file_id) != files_.end()) return Refusal::kReserved;
  if (S_ISREG(file.st_mode) && file.st_nlink > 1) {
    for (const std::string& path : linked_files_) {
      if (IdOfPath(path) == file_id) return Refusal::kReserved;
    }
  }
  if (refuse_executables_ && S_ISREG(file.st_mode) && (file.st_mode & 0111) != 0) {
    return Refusal::kReserved;
  }
  // A file that has a reserved name is one of those protected, wherever it lies.
  if (IsReservedName(dir, name)) return Refusal::kReserved;
  return CheckPlace(dir, name);
}

WriteGuard::Refusal WriteGuard::CheckPlace(const struct stat& dir, std::string_view name) const {
  const FileId dir_id = IdOf(dir);
  if (std::find(closed_dirs_.begin(), closed_dirs_.end(), dir_id) != closed_dirs_.end()) {
    return Refusal::kClosedDirectory;
  }
  return IsReservedName(dir, name) ? Refusal::kReserved : Refusal::kNone;
}

bool WriteGuard::IsReservedName(const struct stat& dir, std::string_view name) const {
  const FileId dir_id = IdOf(dir);
  for (const ReservedNames& r : reserved_) {
    if (!(r.dir == dir_id)) continue;
    for (const std::string& reserved : r.names) {
      if (FoldedEqual(reserved, name)) return true;
    }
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
    const std::string dir = DirectoryOf(path);
    const std::string name = BaseNameOf(path);
    if (name.empty() || name == "." || name == "..") throw Failure(kPathFileAccessError);
    UniqueFd dir_fd(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd.valid()) throw OpenFailure(errno);
    struct stat dir_status;
    if (fstat(dir_fd.get(), &dir_status) != 0) throw FailureFromErrno(errno);

    // What stands at the name is looked at without opening it: opening a device may act (a
    // tape rewinds, a watchdog starts), and a FIFO would wait for its reader.
    const UniqueFd seen_fd(OpenAt(dir_fd.get(), name, O_PATH | O_NOFOLLOW));
    struct stat seen;
    bool created = false;
    RemovedAtSignal made;
    int fd;
    if (!seen_fd.valid()) {
      if (errno != ENOENT) throw OpenFailure(errno);
      // A new file: never made where the guard refuses the place. O_EXCL makes it only where
      // no name stands, a symbolic link included, so it is made in the directory checked.
      const WriteGuard::Refusal place = guard.CheckPlace(dir_status, name);
      if (place != WriteGuard::Refusal::kNone) throw WriteRefused{place};
      int open_errno = 0;
      {
        // Made and registered for removal at a signal in one step.
        const SignalsHeld held;
        fd = OpenAt(dir_fd.get(), name, access | O_CREAT | O_EXCL);
        open_errno = errno;
        if (fd >= 0) made = RemovedAtSignal(path);
      }
      if (fd < 0 && open_errno == EEXIST) continue;  // made by another since: looked at again
      if (fd < 0) throw OpenFailure(open_errno);
      created = true;
    } else {
      if (fstat(seen_fd.get(), &seen) != 0) throw FailureFromErrno(errno);
      if (S_ISLNK(seen.st_mode)) {
        const std::optional<std::string> target = LinkTarget(dir_fd.get(), dir, name);
        if (!target) continue;  // replaced since: looked at again
        path = *target;
        continue;
      }
      const WriteGuard::Refusal refusal = guard.Check(seen, dir_status, name);
      if (refusal != WriteGuard::Refusal::kNone) throw WriteRefused{refusal};
      const bool stream = S_ISFIFO(seen.st_mode) || S_ISCHR(seen.st_mode);
      if (!S_ISREG(seen.st_mode) && !(stream && streams == Streams::kWritten)) {
        throw Failure(kPathFileAccessError);  // a directory, a socket, a device or FIFO refused
      }
      fd = OpenAt(dir_fd.get(), name, access);
      if (fd < 0 && (errno == ENOENT || errno == ELOOP)) continue;  // replaced since
      if (fd < 0 && errno == ENXIO && S_ISFIFO(seen.st_mode)) {
        fd = OpenAt(dir_fd.get(), name, access & ~O_NONBLOCK);  // waits for the FIFO's reader
      }
      if (fd < 0) throw OpenFailure(errno);
    }
    WriteTarget target;
    target.fd = UniqueFd(fd);
    target.created = created;
    target.made = std::move(made);
    target.path = path;
    if (fstat(fd, &target.status) != 0) throw FailureFromErrno(errno);
    if (created) {
      const WriteGuard::Refusal refusal = guard.Check(target.status, dir_status, name);
      if (refusal != WriteGuard::Refusal::kNone) {
        RemoveCreated(dir_fd.get(), name, target.status);
        throw WriteRefused{refusal};
      }
    } else if (!(IdOf(target.status) == IdOf(seen))) {
      continue;  // another file put at the name since it was checked: looked at again
    }
    if (S_ISREG(target.status.st_mode)) {
      // Taken before anything is read or written: another run's lines may follow its end mark
      // any moment.
      if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        if (created) RemoveCreated(dir_fd.get(), name, target.status);
        throw Failure(kFileAlreadyOpen);
      }
    } else {
      target.stream = true;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return target;
  }
  throw Failure(kPathFileAccessError);  // too many symbolic links
}

}  // namespace platform
