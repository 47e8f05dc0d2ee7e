#include "platform/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/unique_fd.h"
#include "platform/write_target.h"

namespace platform {
namespace {

[[noreturn]] void ThrowErrno() { throw FailureFromErrno(errno); }

// Announces a host step before it is taken (WholeFiles::BeforeStep).
using StepCheck = std::function<void(FileStep step, const std::string& host_path)>;

void NoCheck(FileStep, const std::string&) {}

// The files that RemoveUnfinishedReplacements removes: slots that a signal handler may read at
// any moment, each filled whole before it is marked used.
constexpr int kPendingSlots = 4;
struct PendingFile {
  char path[PATH_MAX];
  dev_t device;
  ino_t inode;
};
PendingFile pending_files[kPendingSlots];
volatile sig_atomic_t pending_used[kPendingSlots];

// A new file beside the one it is to replace, removed again unless it was renamed into place.
// A second descriptor holds a lock on it while it exists, against RemoveStaleReplacements of
// another run, until it has its final name; one that such a run removed between its creation
// and the lock is made again.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& pattern) {
    // Made and registered for removal at a signal in one step.
    const SignalsHeld held;
    for (;;) {
      path_ = pattern;
      fd_ = UniqueFd(mkostemp(path_.data(), O_CLOEXEC));
      if (!fd_.valid()) ThrowErrno();
      lock_ = UniqueFd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
      if (!lock_.valid()) continue;
      // A file system without locks leaves the file unlocked rather than unusable.
      struct stat st;
      if (flock(lock_.get(), LOCK_EX) != 0 || fstat(lock_.get(), &st) != 0 || st.st_nlink > 0) {
        break;
      }
    }
    pending_ = RemovedAtSignal(path_);
  }
  ~TemporaryFile() {
    pending_ = RemovedAtSignal();
    if (!renamed_) {
      fd_ = UniqueFd();
      unlink(path_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  UniqueFd& fd() { return fd_; }
  const std::string& path() const { return path_; }
  void RenameTo(const std::string& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) ThrowErrno();
    renamed_ = true;
  }
  // Renames it to target only while no file has that name: 58 when one has.
  void RenameToNew(const std::string& target) {
    if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      renamed_ = true;
      return;
    }
    if (errno == EEXIST) throw Failure(kFileAlreadyExists);
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) ThrowErrno();
    // A file system that cannot refuse in the rename itself: a hard link does, where there
    // are hard links.
    if (link(path_.c_str(), target.c_str()) == 0) {
      renamed_ = true;
      unlink(path_.c_str());
      return;
    }
    if (errno == EEXIST) throw Failure(kFileAlreadyExists);
    if (errno != EPERM && errno != EOPNOTSUPP) ThrowErrno();
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) throw Failure(kFileAlreadyExists);
    RenameTo(target);
  }

 private:
  std::string path_;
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
void FlushDirectory(const std::string& dir) {
  UniqueFd dir_fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.valid()) fsync(dir_fd.get());
}

std::string ReadWhole(const std::string& host_path, FileOwnership* ownership,
                      const StepCheck& before) {
  before(FileStep::kOpen, host_path);
  UniqueFd fd(open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) ThrowErrno();
  struct stat st;
  if (fstat(fd.get(), &st) != 0) ThrowErrno();
  ownership->uid = st.st_uid;
  ownership->gid = st.st_gid;
  ownership->mode = st.st_mode;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    before(FileStep::kRead, host_path);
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

void ReplaceAs(const std::string& host_path, const std::string& new_name,
               std::string_view bytes, const FileOwnership& ownership, const NewFileMark& mark,
               const StepCheck& before) {
  const std::string dir = DirectoryOf(host_path);
  const std::string name = BaseNameOf(host_path);
  const std::string prefix = mark.prefix.empty() ? "." + name + "." : mark.prefix;
  const std::string pattern = dir + "/" + prefix + "XXXXXX";
  before(FileStep::kOpen, pattern);
  TemporaryFile temp(pattern);
  WriteNewFile(temp, bytes, ownership, mark, before);
  if (new_name.empty() || new_name == name) {
    before(FileStep::kRename, host_path);
    temp.RenameTo(host_path);
  } else {
    const std::string target = dir + "/" + new_name;
    before(FileStep::kRename, host_path);
    temp.RenameToNew(target);
    // The new file is in place under its name: an old name that cannot be removed now only
    // leaves the old file beside it, and is no failure of the replacement.
    unlink(host_path.c_str());
  }
  FlushDirectory(dir);
}

}  // namespace

void RequireWritable(const std::string& host_path) {
  if (access(host_path.c_str(), W_OK) != 0) ThrowErrno();
}

struct Replacement::State {
  explicit State(const std::string& pattern) : temp(pattern) {}
  TemporaryFile temp;
};

Replacement::Replacement(const std::string& host_path) : host_path_(host_path) {
  const std::string pattern = DirectoryOf(host_path) + "/." + BaseNameOf(host_path) + ".XXXXXX";
  state_ = std::make_unique<State>(pattern);
}

Replacement::~Replacement() = default;  // the new file is removed unless it was renamed

void Replacement::Write(std::string_view bytes) {
  WriteAll(state_->temp.fd().get(), bytes);
}

void Replacement::Commit(const FileOwnership& ownership) {
  SealNewFile(state_->temp, ownership, NoCheck);
  state_->temp.RenameTo(host_path_);
  FlushDirectory(DirectoryOf(host_path_));
}

std::string ReadWholeFile(const std::string& host_path, FileOwnership* ownership) {
  return ReadWhole(host_path, ownership, NoCheck);
}

void ReplaceFile(const std::string& host_path, std::string_view bytes,
                 const FileOwnership& ownership, const NewFileMark& mark) {
  ReplaceAs(host_path, "", bytes, ownership, mark, NoCheck);
}

void ReplaceOrMakeFile(const std::string& host_path, std::string_view bytes) {
  FileOwnership ownership{geteuid(), getegid(), 0666};
  struct stat st;
  if (stat(host_path.c_str(), &st) == 0) {
    ownership = {st.st_uid, st.st_gid, st.st_mode};
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    ownership.mode &= ~mask;
  }
  ReplaceFile(host_path, bytes, ownership);
}

void ReplaceFileAs(const std::string& host_path, const std::string& new_name,
                   std::string_view bytes, const FileOwnership& ownership,
                   const NewFileMark& mark) {
  ReplaceAs(host_path, new_name, bytes, ownership, mark, NoCheck);
}

WholeFiles::~WholeFiles() = default;

std::string WholeFiles::Read(const std::string& host_path, FileOwnership* ownership) {
  return ReadWhole(host_path, ownership,
                   [this](FileStep step, const std::string& path) { BeforeStep(step, path); });
}

void WholeFiles::ReplaceAs(const std::string& host_path, const std::string& new_name,
                           std::string_view bytes, const FileOwnership& ownership,
                           const NewFileMark& mark) {
  platform::ReplaceAs(host_path, new_name, bytes, ownership, mark,
                      [this](FileStep step, const std::string& path) { BeforeStep(step, path); });
}

void WholeFiles::BeforeStep(FileStep, const std::string&) {}


RemovedAtSignal::RemovedAtSignal(const std::string& path) {
  struct stat st;
  if (path.size() >= PATH_MAX || lstat(path.c_str(), &st) != 0) return;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pending_used[slot] != 0) continue;
    PendingFile& file = pending_files[slot];
    path.copy(file.path, path.size());
    file.path[path.size()] = '\0';
    file.device = st.st_dev;
    file.inode = st.st_ino;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pending_used[slot] = 1;
    slot_ = slot;
    return;
  }
  // More at once than a command makes: this one is not removed at a signal.
}

RemovedAtSignal::RemovedAtSignal(RemovedAtSignal&& other) noexcept : slot_(other.slot_) {
  other.slot_ = -1;
}

RemovedAtSignal::~RemovedAtSignal() {
  if (slot_ >= 0) pending_used[slot_] = 0;
}

RemovedAtSignal& RemovedAtSignal::operator=(RemovedAtSignal&& other) noexcept {
  if (this != &other) {
    if (slot_ >= 0) pending_used[slot_] = 0;
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

namespace {

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

SignalsHeld::SignalsHeld() {
  const sigset_t ending = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void RemoveUnfinishedReplacements() {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pending_used[slot] == 0) continue;
    const PendingFile& file = pending_files[slot];
    struct stat st;
    if (lstat(file.path, &st) == 0 && st.st_dev == file.device && st.st_ino == file.inode) {
      unlink(file.path);
    }
  }
}

namespace {

void EndAtSignal(int signal_number) {
  RemoveUnfinishedReplacements();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void RemoveUnfinishedReplacementsAtSignals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action {};
    action.sa_handler = EndAtSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

void RemoveStaleReplacements(const std::string& host_path,
                             const std::function<bool(std::string_view name)>& ours,
                             const std::function<bool(std::string_view bytes)>& carry) {
  const std::string dir = DirectoryOf(host_path);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (ours(e->d_name)) names.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
    if (carry(bytes)) unlink(path.c_str());
  }
}

}  // namespace platform
