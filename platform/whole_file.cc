#include "platform/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/host_paths.h"
#include "platform/image_file.h"
#include "platform/program_directory.h"
#include "platform/removed_at_signal.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

[[noreturn]] void ThrowErrno() { throw FailureFromErrno(errno); }

// Announces a host step before it is taken (WholeFiles::BeforeStep).
using StepCheck = std::function<void(FileStep step, const std::string& host_path)>;

constexpr std::size_t kRandomLetters = 6;

// Six letters and digits for a new file's name, different at every call.
std::string RandomLetters() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t counter = 0;
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    bits = static_cast<uint64_t>(time(nullptr)) * 6364136223846793005ULL ^
           static_cast<uint64_t>(getpid()) << 20;
  }
  bits += ++counter * 0x9E3779B97F4A7C15ULL;
  std::string letters;
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    letters += kLetters[bits % (sizeof kLetters - 1)];
    bits /= sizeof kLetters - 1;
  }
  return letters;
}

// A new file beside the one it is to replace, in the directory held, removed again unless it
// was renamed into place. A second descriptor holds a lock on it while it exists, against
// RemoveStaleReplacements of another run, until it has its final name; one that such a run
// removed between its creation and the lock is made again.
class TemporaryFile {
 public:
  TemporaryFile(const HeldDirectory& dir, const std::string& prefix) : dir_(dir.Duplicate()) {
    // Made and registered for removal at a signal in one step.
    const SignalsHeld held;
    for (int tries = 0;; ++tries) {
      name_ = prefix + RandomLetters();
      fd_ = UniqueFd(openat(dir_.fd(), name_.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!fd_.valid()) {
        if (errno == EEXIST && tries < 100) continue;
        ThrowErrno();
      }
      lock_ = UniqueFd(openat(dir_.fd(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      if (!lock_.valid()) continue;
      // A file system without locks leaves the file unlocked rather than unusable.
      struct stat st;
      if (flock(lock_.get(), LOCK_EX) != 0 || fstat(lock_.get(), &st) != 0 || st.st_nlink > 0) {
        break;
      }
    }
    pending_ = RemovedAtSignal(dir_, name_);
  }
  ~TemporaryFile() {
    pending_ = RemovedAtSignal();
    if (!renamed_) {
      fd_ = UniqueFd();
      RemoveIfOurs();
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  UniqueFd& fd() { return fd_; }
  const HeldDirectory& dir() const { return dir_; }
  std::string path() const { return dir_.PathOf(name_); }

  void RenameTo(const std::string& target) {
    if (renameat(dir_.fd(), name_.c_str(), dir_.fd(), target.c_str()) != 0) ThrowErrno();
    renamed_ = true;
  }
  // Renames it to target only while no file has that name: 58 when one has.
  void RenameToNew(const std::string& target) {
    if (renameat2(dir_.fd(), name_.c_str(), dir_.fd(), target.c_str(), RENAME_NOREPLACE) == 0) {
      renamed_ = true;
      return;
    }
    if (errno == EEXIST) throw Failure(kFileAlreadyExists);
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) ThrowErrno();
    // A file system that cannot refuse in the rename itself: a hard link does, where there
    // are hard links.
    if (linkat(dir_.fd(), name_.c_str(), dir_.fd(), target.c_str(), 0) == 0) {
      renamed_ = true;
      unlinkat(dir_.fd(), name_.c_str(), 0);
      return;
    }
    if (errno == EEXIST) throw Failure(kFileAlreadyExists);
    if (errno != EPERM && errno != EOPNOTSUPP) ThrowErrno();
    struct stat st;
    if (fstatat(dir_.fd(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      throw Failure(kFileAlreadyExists);
    }
    RenameTo(target);
  }

 private:
  // The name, unless another file has taken it since (the lock's descriptor is still ours).
  void RemoveIfOurs() {
    struct stat mine;
    struct stat now;
    if (lock_.valid() && fstat(lock_.get(), &mine) == 0 &&
        fstatat(dir_.fd(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        (now.st_dev != mine.st_dev || now.st_ino != mine.st_ino)) {
      return;
    }
    unlinkat(dir_.fd(), name_.c_str(), 0);
  }

  HeldDirectory dir_;
  std::string name_;
  UniqueFd fd_;
  UniqueFd lock_;
  bool renamed_ = false;
  RemovedAtSignal pending_;
};

void PwriteAll(int fd, std::string_view bytes, off_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done,
                             at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno();
    }
    done += static_cast<std::size_t>(n);
  }
}

// The new file's owner, group and mode bits as the old file's where the process may give
// them; flushed and closed, still unnamed.
void SealNewFile(TemporaryFile& temp, const FileOwnership& ownership, const StepCheck& before) {
  // The owner and group where the process may give them; then the mode bits, which a change
  // of owner may have cleared. A file the process may not give away stays its own.
  if (fchown(temp.fd().get(), ownership.uid, ownership.gid) != 0 &&
      fchown(temp.fd().get(), static_cast<uid_t>(-1), ownership.gid) != 0) {
    errno = 0;
  }
  if (fchmod(temp.fd().get(), ownership.mode & 07777) != 0) ThrowErrno();
  if (fsync(temp.fd().get()) != 0) ThrowErrno();
  before(FileStep::kClose, temp.path());
  temp.fd().Close();
}

// The new file written whole, its marked stretch first, then sealed.
void WriteNewFile(TemporaryFile& temp, std::string_view bytes, const FileOwnership& ownership,
                  const NewFileMark& mark, const StepCheck& before) {
  before(FileStep::kWrite, temp.path());
  if (mark.mark_size > 0 && mark.mark_at < bytes.size()) {
    PwriteAll(temp.fd().get(), bytes.substr(mark.mark_at, mark.mark_size),
              static_cast<off_t>(mark.mark_at));
  }
  WriteAll(temp.fd().get(), bytes);
  SealNewFile(temp, ownership, before);
}

// A new name reaches the disk only with the directory flushed as well. The file itself is in
// place by then, so a directory that cannot be flushed is not a failure of the replacement.
void FlushDirectory(const HeldDirectory& dir) {
  if (fsync(dir.fd()) == 0 || errno != EBADF) return;
  // A directory held only to pass through: flushed through a readable descriptor if any.
  const UniqueFd readable(openat(dir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.valid()) fsync(readable.get());
}

std::string ReadFrom(const HeldDirectory& dir, const std::string& name, const std::string& shown,
                     FileOwnership* ownership, const StepCheck& before) {
  before(FileStep::kOpen, shown);
  UniqueFd fd(openat(dir.fd(), name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) ThrowErrno();
  struct stat st;
  if (fstat(fd.get(), &st) != 0) ThrowErrno();
  ownership->uid = st.st_uid;
  ownership->gid = st.st_gid;
  ownership->mode = st.st_mode;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    before(FileStep::kRead, shown);
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure(kDeviceIoError);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  fd = UniqueFd();  // a read-only descriptor: nothing to report at its close
  return bytes;
}

// shown is the replaced file's path as the caller named it, for the steps announced.
void ReplaceIn(const HeldDirectory& dir, const std::string& name, const std::string& shown,
               const std::string& new_name, std::string_view bytes,
               const FileOwnership& ownership, const NewFileMark& mark, const StepCheck& before) {
  const std::string prefix = mark.prefix.empty() ? "." + name + "." : mark.prefix;
  before(FileStep::kOpen, JoinPath(DirectoryOf(shown), prefix + "XXXXXX"));
  TemporaryFile temp(dir, prefix);
  WriteNewFile(temp, bytes, ownership, mark, before);
  before(FileStep::kRename, shown);
  if (new_name.empty() || new_name == name) {
    temp.RenameTo(name);
  } else {
    temp.RenameToNew(new_name);
    // The new file is in place under its name: an old name that cannot be removed now only
    // leaves the old file beside it, and is no failure of the replacement.
    unlinkat(dir.fd(), name.c_str(), 0);
  }
  FlushDirectory(dir);
}

FileOwnership OwnershipOrNew(const HeldDirectory& dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir.fd(), name.c_str(), &st, 0) == 0) return {st.st_uid, st.st_gid, st.st_mode};
  const mode_t mask = umask(0);
  umask(mask);
  return {geteuid(), getegid(), 0666u & ~mask};
}

}  // namespace

void RequireWritable(const std::string& host_path) {
  if (access(host_path.c_str(), W_OK) != 0) ThrowErrno();
}

struct Replacement::State {
  State(const HeldDirectory& dir, const std::string& name)
      : temp(dir, "." + name + "."), name(name) {}
  TemporaryFile temp;
  std::string name;
};

Replacement::Replacement(const HeldDirectory& dir, const std::string& name)
    : state_(std::make_unique<State>(dir, name)) {}

Replacement::~Replacement() = default;  // the new file is removed unless it was renamed

void Replacement::Write(std::string_view bytes) { WriteAll(state_->temp.fd().get(), bytes); }

void Replacement::Commit(const FileOwnership& ownership) {
  SealNewFile(state_->temp, ownership, [](FileStep, const std::string&) {});
  state_->temp.RenameTo(state_->name);
  FlushDirectory(state_->temp.dir());
}

WholeFiles::~WholeFiles() = default;

void WholeFiles::BeforeStep(FileStep, const std::string&) {}

std::string WholeFiles::Read(const std::string& host_path, FileOwnership* ownership) {
  const StepCheck before = [this](FileStep step, const std::string& path) {
    BeforeStep(step, path);
  };
  before(FileStep::kOpen, host_path);
  const HeldDirectory dir = HeldDirectory::Open(DirectoryOf(host_path));
  return ReadFrom(dir, BaseNameOf(host_path), host_path, ownership,
                  [&](FileStep step, const std::string& path) {
                    if (step != FileStep::kOpen) before(step, path);
                  });
}

std::string WholeFiles::Read(const HeldDirectory& dir, const std::string& name,
                             FileOwnership* ownership) {
  return ReadFrom(dir, name, dir.PathOf(name), ownership,
                  [this](FileStep step, const std::string& path) { BeforeStep(step, path); });
}

void WholeFiles::Replace(const std::string& host_path, std::string_view bytes,
                         const FileOwnership& ownership, const NewFileMark& mark) {
  ReplaceAs(host_path, "", bytes, ownership, mark);
}

void WholeFiles::ReplaceAs(const std::string& host_path, const std::string& new_name,
                           std::string_view bytes, const FileOwnership& ownership,
                           const NewFileMark& mark) {
  const HeldDirectory dir = HeldDirectory::Open(DirectoryOf(host_path));
  ReplaceIn(dir, BaseNameOf(host_path), host_path, new_name, bytes, ownership, mark,
            [this](FileStep step, const std::string& path) { BeforeStep(step, path); });
}

void WholeFiles::ReplaceAs(const HeldDirectory& dir, const std::string& name,
                           const std::string& new_name, std::string_view bytes,
                           const FileOwnership& ownership, const NewFileMark& mark) {
  ReplaceIn(dir, name, dir.PathOf(name), new_name, bytes, ownership, mark,
            [this](FileStep step, const std::string& path) { BeforeStep(step, path); });
}

void WholeFiles::ReplaceOrMake(const std::string& host_path, std::string_view bytes) {
  const HeldDirectory dir = HeldDirectory::Open(DirectoryOf(host_path));
  const std::string name = BaseNameOf(host_path);
  ReplaceIn(dir, name, host_path, "", bytes, OwnershipOrNew(dir, name), NewFileMark(),
            [this](FileStep step, const std::string& path) { BeforeStep(step, path); });
}

void WholeFiles::ReplaceOrMake(const HeldDirectory& dir, const std::string& name,
                               std::string_view bytes) {
  ReplaceIn(dir, name, dir.PathOf(name), "", bytes, OwnershipOrNew(dir, name), NewFileMark(),
            [this](FileStep step, const std::string& path) { BeforeStep(step, path); });
}

void WholeFiles::RenameWithoutReplacing(const std::string& host_path,
                                        const std::string& new_name) {
  BeforeStep(FileStep::kRename, host_path);
  platform::RenameWithoutReplacing(HeldDirectory::Open(DirectoryOf(host_path)),
                                   BaseNameOf(host_path), new_name);
}

void WholeFiles::PatchInPlace(const std::string& host_path, const FileId& id, uint64_t at,
                              std::string_view bytes) {
  BeforeStep(FileStep::kWrite, host_path);
  platform::PatchInPlace(host_path, id, at, bytes);
}

WholeFiles& HostWholeFiles() {
  static WholeFiles host;
  return host;
}

void RemoveStaleReplacements(const HeldDirectory& dir,
                             const std::function<bool(std::string_view name)>& ours,
                             const std::function<bool(std::string_view bytes)>& carry) {
  const int list_fd = openat(dir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* d = fdopendir(list_fd);
  if (d == nullptr) {
    close(list_fd);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (ours(e->d_name)) names.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : names) {
    UniqueFd fd(openat(dir.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    try {
      bytes.resize(ReadAllAt(fd.get(), bytes.data(), bytes.size(), 0));
    } catch (const Failure&) {
      continue;
    }
    if (carry(bytes)) unlinkat(dir.fd(), name.c_str(), 0);
  }
}

void RemoveStaleReplacements(const std::string& host_path,
                             const std::function<bool(std::string_view name)>& ours,
                             const std::function<bool(std::string_view bytes)>& carry) {
  try {
    RemoveStaleReplacements(HeldDirectory::Open(DirectoryOf(host_path)), ours, carry);
  } catch (const Failure&) {
    // no directory to look in: nothing to remove
  }
}

}  // namespace platform
