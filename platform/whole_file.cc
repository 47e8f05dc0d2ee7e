#include "platform/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/errors.h"
#include "platform/fault_plan.h"
#include "platform/unique_fd.h"
#include "platform/write_target.h"

namespace platform {
namespace {

[[noreturn]] void ThrowErrno() { throw FailureFromErrno(errno); }

void CheckFault(FaultPlan* faults, FaultPlan::Op op, const std::string& path) {
  if (faults != nullptr) faults->Check(op, path);
}

}  // namespace

std::string ReadWholeFile(const std::string& host_path, FileOwnership* ownership,
                          FaultPlan* faults) {
  CheckFault(faults, FaultPlan::Op::kOpen, host_path);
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
    CheckFault(faults, FaultPlan::Op::kRead, host_path);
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

void RequireWritable(const std::string& host_path) {
  if (access(host_path.c_str(), W_OK) != 0) ThrowErrno();
}

Replacement::Replacement(const std::string& host_path, FaultPlan* faults)
    : host_path_(host_path), faults_(faults) {
  const std::string pattern = DirectoryOf(host_path) + "/." + BaseNameOf(host_path) + ".XXXXXX";
  CheckFault(faults_, FaultPlan::Op::kOpen, pattern);
  // Locked while it exists, against RemoveStaleReplacements of another run; one that such a
  // run removed between its making and the lock is made again.
  for (;;) {
    temp_path_ = pattern;
    UniqueFd fd(mkostemp(temp_path_.data(), O_CLOEXEC));
    if (!fd.valid()) ThrowErrno();
    struct stat st;
    if (flock(fd.get(), LOCK_EX) != 0 || fstat(fd.get(), &st) != 0 || st.st_nlink > 0) {
      fd_ = fd.Release();
      break;
    }
  }
}

Replacement::~Replacement() {
  if (fd_ >= 0) close(fd_);
  if (!renamed_) unlink(temp_path_.c_str());
}

void Replacement::Write(std::string_view bytes) {
  CheckFault(faults_, FaultPlan::Op::kWrite, temp_path_);
  WriteAll(fd_, bytes);
}

void Replacement::Commit(const FileOwnership& ownership) {
  // The owner and group where the process may give them; then the mode bits, which a change
  // of owner may have cleared. A file the process may not give away stays its own.
  if (fchown(fd_, ownership.uid, ownership.gid) != 0 &&
      fchown(fd_, static_cast<uid_t>(-1), ownership.gid) != 0) {
    errno = 0;
  }
  if (fchmod(fd_, ownership.mode & 07777) != 0) ThrowErrno();
  if (fsync(fd_) != 0) ThrowErrno();
  CheckFault(faults_, FaultPlan::Op::kClose, temp_path_);
  UniqueFd fd(fd_);
  fd_ = -1;
  fd.Close();
  CheckFault(faults_, FaultPlan::Op::kRename, host_path_);
  if (rename(temp_path_.c_str(), host_path_.c_str()) != 0) ThrowErrno();
  renamed_ = true;
  // The new name reaches the disk only with the directory flushed as well. The file itself is
  // in place by now, so a directory that cannot be flushed is not a failure of the rewrite.
  UniqueFd dir_fd(open(DirectoryOf(host_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.valid()) fsync(dir_fd.get());
}

void ReplaceFile(const std::string& host_path, std::string_view bytes,
                 const FileOwnership& ownership, FaultPlan* faults) {
  Replacement replacement(host_path, faults);
  replacement.Write(bytes);
  replacement.Commit(ownership);
}

void RemoveStaleReplacements(const std::string& host_path,
                             const std::function<bool(std::string_view name)>& ours) {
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
    if (fd.valid() && fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      unlink(path.c_str());
    }
  }
}

}  // namespace platform
