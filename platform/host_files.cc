#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/unique_fd.h"
#include "platform/files.h"

namespace platform {
namespace {

constexpr std::size_t kEndMarkWindow = 128;  // an append looks for the end mark this far back
constexpr unsigned kDueCheckStride = 16;     // Write looks at the clock once in this many calls

int64_t MonotonicNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Only the ASCII letters fold; bytes from 0x80 on compare raw, whatever the locale says.
char FoldLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldLetter(a[i]) != FoldLetter(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;  // the current directory
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

enum class Kind { kMissing, kRegular, kDirectory, kOther };

Kind KindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Kind::kMissing;  // also a dangling link
  if (S_ISREG(st.st_mode)) return Kind::kRegular;
  if (S_ISDIR(st.st_mode)) return Kind::kDirectory;
  return Kind::kOther;
}

bool IsDirectory(const std::string& path) { return KindOf(path.empty() ? "." : path) == Kind::kDirectory; }

struct Match {
  std::string path;
  Kind kind = Kind::kMissing;
};

// The entries of dir that name matches, best first: the exact name, then the folded matches in
// bytewise order. Throws the errno's failure when the directory cannot be read, 76 when it is
// gone.
std::vector<Match> Candidates(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) throw Failure(kPathNotFound);
    throw FailureFromErrno(err);
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = readdir(d)) {
    if (FoldedEqual(e->d_name, name)) names.emplace_back(e->d_name);
  }
  int read_err = errno;
  closedir(d);
  if (read_err != 0) throw Failure(kDeviceIoError);
  std::sort(names.begin(), names.end(), [&name](const std::string& a, const std::string& b) {
    bool a_exact = a == name;
    bool b_exact = b == name;
    if (a_exact != b_exact) return a_exact;
    return a < b;  // std::string compares as unsigned bytes
  });
  std::vector<Match> matches;
  for (std::string& n : names) {
    std::string path = Join(dir, n);
    Kind kind = KindOf(path);
    if (kind != Kind::kMissing) matches.push_back({std::move(path), kind});
  }
  return matches;
}

std::optional<std::string> FirstOfKind(const std::vector<Match>& matches, Kind kind) {
  for (const Match& m : matches) {
    if (m.kind == kind) return m.path;
  }
  return std::nullopt;
}

// FirstOfKind(Candidates(dir, name), kind) without reading the directory when the exact name
// is of the kind: the exact name comes first among the candidates.
std::optional<std::string> FindOfKind(const std::string& dir, const std::string& name, Kind kind) {
  std::string exact = Join(dir, name);
  if (KindOf(exact) == kind) return exact;
  return FirstOfKind(Candidates(dir, name), kind);
}

// The DOS name taken apart: the host directory the components start from and the components,
// each with its trailing point dropped.
struct SplitName {
  std::string start;  // "" is the current directory
  std::vector<std::string> dirs;
  std::string last;
  bool on_drive = false;
};

SplitName Split(const DriveMap& drives, std::string_view dos_name) {
  if (dos_name.find('\0') != std::string_view::npos) throw Failure(kBadFileName);
  SplitName split;
  std::string_view rest = dos_name;
  if (rest.size() >= 2 && rest[1] == ':') {
    std::optional<std::string> dir = drives.HostDir(rest[0]);
    if (!dir) throw Failure(kBadFileName);
    split.start = *dir;
    split.on_drive = true;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
    split.start.assign(1, '/');  // the host root
  }
  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // "FOO\" names no file; an empty last component stays empty and is refused below.
  parts.push_back(part);
  for (std::string& p : parts) {
    if (p != "." && p != ".." && !p.empty() && p.back() == '.') p.pop_back();
  }
  split.last = parts.back();
  parts.pop_back();
  split.dirs = std::move(parts);
  if (split.last.empty() || split.last == "." || split.last == "..") throw Failure(kBadFileName);
  return split;
}

// Walks the directories of a split name; a missing one throws 76. A drive without its
// directory throws drive_missing_code instead.
std::string WalkDirectories(const SplitName& split, int drive_missing_code) {
  std::string dir = split.start;
  if (split.on_drive && !IsDirectory(dir)) throw Failure(drive_missing_code);
  for (const std::string& part : split.dirs) {
    std::optional<std::string> next = FindOfKind(dir, part, Kind::kDirectory);
    if (!next) throw Failure(kPathNotFound);
    dir = *next;
  }
  return dir;
}

int OpenOrThrow(const std::string& path, int flags, FaultPlan& faults) {
  faults.Check(FaultPlan::Op::kOpen, path);
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Failure(FailureCodeFromErrno(errno));
  return fd;
}

// Reads up to count bytes at offset; fewer only at the end of the file.
std::size_t PreadAll(int fd, char* out, std::size_t count, off_t offset) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, out + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure(kDeviceIoError);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Where a name is looked for, for the fatal report: the name as given and the directory it is
// looked up from ("KOO in /home/x/db"); a name from the host's root says it by itself.
std::string PlaceOf(const DriveMap& drives, std::string_view dos_name) {
  std::string place(dos_name);
  if (dos_name.size() >= 2 && dos_name[1] == ':') {
    const std::optional<std::string> dir = drives.HostDir(dos_name[0]);
    return dir ? place + " in " + *dir : place;
  }
  if (!dos_name.empty() && (dos_name[0] == '/' || dos_name[0] == '\\')) return place;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) != nullptr ? place + " in " + cwd : place;
}

// Runs one operation on a named file; a failure that does not say where yet names the file.
template <typename Operation>
auto Placed(const DriveMap& drives, std::string_view dos_name, Operation operation)
    -> decltype(operation()) {
  try {
    return operation();
  } catch (Failure& failure) {
    if (failure.where.empty()) failure.where = PlaceOf(drives, dos_name);
    throw;
  }
}

}  // namespace

// ---- DriveMap

DriveMap::DriveMap() {
  char buf[PATH_MAX];
  std::string cwd = getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
  base_ = Join(cwd, "drives");
}

void DriveMap::Map(char letter, std::string host_dir) {
  char upper = FoldLetter(letter);
  for (auto& [l, dir] : mapped_) {
    if (l == upper) {
      dir = std::move(host_dir);
      return;
    }
  }
  mapped_.emplace_back(upper, std::move(host_dir));
}

std::optional<std::string> DriveMap::HostDir(char letter) const {
  char upper = FoldLetter(letter);
  if (upper < 'A' || upper > 'Z') return std::nullopt;
  for (const auto& [l, dir] : mapped_) {
    if (l == upper) return dir;
  }
  // Looked up afresh on every call, like every other name: the link may change during a run.
  std::string name(1, upper);
  try {
    if (std::optional<std::string> dir = FindOfKind(base_, name, Kind::kDirectory)) {
      return *dir;
    }
  } catch (const Failure&) {
    // no "drives" directory at all
  }
  return Join(base_, name);  // missing: the drive has no disk
}

// ---- FaultPlan

void FaultPlan::Check(Op op, const std::string& host_path) {
  for (Rule& rule : rules) {
    if (rule.op != op) continue;
    if (!rule.name_part.empty() && host_path.find(rule.name_part) == std::string::npos) continue;
    if (rule.after > 0) {
      --rule.after;
      continue;
    }
    if (rule.times < 0) continue;  // used up
    if (rule.times > 0 && --rule.times == 0) rule.times = -1;
    throw Failure(rule.code);
  }
}

// ---- SequentialFile

SequentialFile::SequentialFile(int fd, std::string host_path, FaultPlan* faults,
                               std::size_t block)
    : fd_(fd),
      host_path_(std::move(host_path)),
      faults_(faults),
      block_(block),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(block)) {}

SequentialFile::~SequentialFile() {
  if (fd_ >= 0) close(fd_);
}

bool SequentialFile::Fill() {
  if (eof_) return false;
  ssize_t n;
  try {
    if (faults_ != nullptr) faults_->Check(FaultPlan::Op::kRead, host_path_);
    do {
      n = read(fd_, buffer_.get(), block_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw Failure(kDeviceIoError);
  } catch (Failure& failure) {
    failure.where = host_path_;
    throw;
  }
  pos_ = 0;
  len_ = static_cast<std::size_t>(n);
  if (n == 0) eof_ = true;
  return n > 0;
}

// ---- AppendFile

AppendFile::AppendFile(int fd, std::string host_path, FaultPlan* faults)
    : fd_(fd), host_path_(std::move(host_path)), faults_(faults) {
  try {
    struct stat st;
    if (fstat(fd_, &st) != 0) throw FailureFromErrno(errno);
    off_t start = st.st_size;
    if (st.st_size > 0) {
      std::size_t window = std::min<off_t>(st.st_size, kEndMarkWindow);
      char tail[kEndMarkWindow];
      off_t from = st.st_size - static_cast<off_t>(window);
      std::size_t got = PreadAll(fd_, tail, window, from);
      for (std::size_t i = 0; i < got; ++i) {
        if (static_cast<uint8_t>(tail[i]) == SequentialFile::kEndMark) {
          start = from + static_cast<off_t>(i);
          break;
        }
      }
      // Nothing may stay behind the new text: the bytes after the old end mark go.
      if (start < st.st_size && ftruncate(fd_, start) != 0) throw FailureFromErrno(errno);
    }
    if (lseek(fd_, start, SEEK_SET) < 0) throw FailureFromErrno(errno);
  } catch (...) {
    close(fd_);
    fd_ = -1;
    throw;
  }
}

AppendFile::~AppendFile() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const Failure&) {
    // Nothing more can be done for the bytes here; the descriptor is closed all the same.
  }
  close(fd_);
}

void AppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw Failure(kPathFileAccessError);  // closed already
  if (faults_ != nullptr) faults_->Check(FaultPlan::Op::kWrite, host_path_);
  if (pending_.empty()) pending_since_ns_ = MonotonicNs();
  pending_ += bytes;
  if (pending_.size() >= kWriteBuffer) {
    Flush();
  } else if (++due_checks_ % kDueCheckStride == 0) {
    FlushIfDue();  // lines that trickle out without a key test between them
  }
}

void AppendFile::FlushIfDue() {
  if (!pending_.empty() && MonotonicNs() - pending_since_ns_ >= kWriteDelayNs) Flush();
}

void AppendFile::Flush() {
  if (fd_ < 0 || pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);
  WriteOut(bytes);
}

void AppendFile::WriteOut(std::string_view bytes) { WriteAll(fd_, bytes); }

void AppendFile::Close(bool end_mark) {
  if (fd_ < 0) return;
  if (end_mark) Write(std::string_view("\x1a", 1));
  Flush();
  if (faults_ != nullptr) faults_->Check(FaultPlan::Op::kClose, host_path_);
  int fd = fd_;
  fd_ = -1;
  // A failed close may still have released the descriptor, so it is never closed twice.
  if (close(fd) != 0 && errno != EINTR) throw Failure(FailureCodeFromErrno(errno));
}

// ---- RandomFile

RandomFile::RandomFile(int fd, std::string host_path, FaultPlan* faults)
    : fd_(fd), host_path_(std::move(host_path)), faults_(faults) {}

RandomFile::~RandomFile() {
  if (fd_ >= 0) close(fd_);
}

std::string RandomFile::Read(int64_t position, std::size_t count) {
  if (faults_ != nullptr) faults_->Check(FaultPlan::Op::kRead, host_path_);
  if (position < 1) throw Failure(kInputPastEnd);  // there is nothing before the first byte either
  std::string out(count, '\0');
  std::size_t got = PreadAll(fd_, out.data(), count, static_cast<off_t>(position - 1));
  if (got < count) throw Failure(kInputPastEnd);
  return out;
}

void RandomFile::Write(int64_t position, std::string_view bytes) {
  if (faults_ != nullptr) faults_->Check(FaultPlan::Op::kWrite, host_path_);
  if (position < 1) throw Failure(kInputPastEnd);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done,
                       static_cast<off_t>(position - 1) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure(FailureCodeFromErrno(errno));
    }
    done += static_cast<std::size_t>(n);
  }
}

int64_t RandomFile::Size() {
  struct stat st;
  if (fstat(fd_, &st) != 0) throw FailureFromErrno(errno);
  return st.st_size;
}

// ---- Files

Files::Files(DriveMap drives) : drives_(std::move(drives)) {}

std::string Files::Resolve(std::string_view dos_name) const {
  SplitName split = Split(drives_, dos_name);
  std::string dir = WalkDirectories(split, 53);
  std::optional<std::string> path = FindOfKind(dir, split.last, Kind::kRegular);
  if (!path) throw Failure(kFileNotFound);
  return *path;
}

std::string Files::ResolveForCreate(std::string_view dos_name) const {
  SplitName split = Split(drives_, dos_name);
  std::string dir = WalkDirectories(split, 76);
  std::vector<Match> matches = Candidates(dir, split.last);
  if (std::optional<std::string> path = FirstOfKind(matches, Kind::kRegular)) return *path;
  if (!matches.empty()) throw Failure(kPathFileAccessError);  // a directory, device or pipe has the name
  return Join(dir, split.last);
}

bool Files::Exists(std::string_view dos_name) const {
  try {
    Resolve(dos_name);
    return true;
  } catch (const Failure& f) {
    if (f.code == kFileNotFound || f.code == kPathNotFound) return false;
    throw;
  }
}

std::unique_ptr<SequentialFile> Files::OpenSequential(std::string_view dos_name,
                                                      std::size_t block) {
  return Placed(drives_, dos_name, [&] {
    std::string path = Resolve(dos_name);
    int fd = OpenOrThrow(path, O_RDONLY, faults_);
    return std::make_unique<SequentialFile>(fd, std::move(path), &faults_, block);
  });
}

std::unique_ptr<AppendFile> Files::OpenAppend(std::string_view dos_name) {
  return Placed(drives_, dos_name, [&] {
    std::string path = ResolveForCreate(dos_name);
    int fd = OpenOrThrow(path, O_RDWR | O_CREAT, faults_);
    // Taken before the end mark is looked for: another run's lines may follow it any moment. A
    // file system without locks leaves the file unlocked rather than unusable.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      throw Failure(kFileAlreadyOpen);
    }
    return std::make_unique<AppendFile>(fd, std::move(path), &faults_);
  });
}

std::unique_ptr<RandomFile> Files::OpenRandom(std::string_view dos_name, bool writable) {
  return Placed(drives_, dos_name, [&] {
    std::string path = Resolve(dos_name);
    int fd = OpenOrThrow(path, writable ? O_RDWR : O_RDONLY, faults_);
    return std::make_unique<RandomFile>(fd, std::move(path), &faults_);
  });
}

void Files::Rename(std::string_view from, std::string_view to) {
  Placed(drives_, from, [&] { RenameHere(from, to); });
}

void Files::RenameHere(std::string_view from, std::string_view to) {
  std::string from_path = Resolve(from);
  std::string to_path;
  try {
    to_path = ResolveForCreate(to);
  } catch (const Failure& f) {
    if (f.code == kPathFileAccessError) throw Failure(kFileAlreadyExists);  // a directory has the new name
    throw;
  }
  if (KindOf(to_path) != Kind::kMissing) throw Failure(kFileAlreadyExists);  // in any case of its letters
  faults_.Check(FaultPlan::Op::kRename, from_path);
  if (rename(from_path.c_str(), to_path.c_str()) != 0) {
    int err = errno;
    throw FailureFromErrno(err);  // EXDEV is 74 "Rename across disks"
  }
}

}  // namespace platform
