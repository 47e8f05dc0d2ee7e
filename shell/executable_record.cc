#include "shell/executable_record.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace shell {
namespace {

constexpr char kRecordSection[] = ".appcfg";
constexpr std::size_t kMarkerLength = 4;
constexpr char kTempSuffix[] = ".XXXXXX";  // mkostemp's pattern: six letters and digits
constexpr std::size_t kTempRandom = 6;
constexpr std::size_t kLongestCoverName = 8;
constexpr char kExeSuffix[] = ".EXE";

template <typename T>
bool ReadAt(std::string_view image, uint64_t offset, T* out) {
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  std::memcpy(out, image.data() + offset, sizeof(T));
  return true;
}

bool ReadSectionHeader(std::string_view image, const Elf64_Ehdr& header, unsigned index,
                       Elf64_Shdr* out) {
  if (index >= header.e_shnum) return false;
  return ReadAt(image, header.e_shoff + uint64_t{index} * header.e_shentsize, out);
}

// Closes a descriptor once, keeping errno of the failure being reported.
void CloseQuietly(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

[[noreturn]] void ThrowErrno() { throw platform::FailureFromErrno(errno); }

void CheckFault(platform::FaultPlan* faults, platform::FaultPlan::Op op, const std::string& path) {
  if (faults != nullptr) faults->Check(op, path);
}

std::string ReadWholeFile(const std::string& path, struct stat* st, platform::FaultPlan* faults) {
  CheckFault(faults, platform::FaultPlan::Op::kOpen, path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno();
  if (fstat(fd, st) != 0) {
    CloseQuietly(fd);
    ThrowErrno();
  }
  std::string image;
  char buffer[65536];
  for (;;) {
    try {
      CheckFault(faults, platform::FaultPlan::Op::kRead, path);
    } catch (...) {
      CloseQuietly(fd);
      throw;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      CloseQuietly(fd);
      throw platform::Failure(57);
    }
    if (n == 0) break;
    image.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return image;
}

void WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno();
    }
    done += static_cast<std::size_t>(n);
  }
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

bool IsTempLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// ".NAME.EXE.xxxxxx": the name of a new executable file being written, for any cover name.
bool IsTempCopyName(std::string_view name) {
  const std::size_t exe = sizeof kExeSuffix - 1;
  if (name.size() < 1 + 1 + exe + 1 + kTempRandom || name[0] != '.') return false;
  const std::string_view random = name.substr(name.size() - kTempRandom);
  for (char c : random) {
    if (!IsTempLetter(c)) return false;
  }
  const std::string_view rest = name.substr(1, name.size() - 1 - kTempRandom - 1);
  if (name[name.size() - kTempRandom - 1] != '.' || rest.size() <= exe) return false;
  const std::string_view suffix = rest.substr(rest.size() - exe);
  for (std::size_t i = 0; i < exe; ++i) {
    const char c = suffix[i];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != kExeSuffix[i]) return false;
  }
  return rest.size() - exe <= kLongestCoverName;
}

// Removes the new executable files that a run killed during its rewrite left in dir. A copy
// still being written is locked by its writer and stays; so does anything that is not a plain
// file of the pattern. Nothing here is a failure: what cannot be removed stays.
void RemoveStaleCopies(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (IsTempCopyName(e->d_name)) names.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlink(path.c_str());
    }
    close(fd);
  }
}

// A new file beside path, locked against RemoveStaleCopies of another run. One that such a run
// removed between its creation and the lock is made again.
int CreateTempCopy(const std::string& path, std::string* temp, platform::FaultPlan* faults) {
  for (;;) {
    *temp = DirectoryOf(path) + "/." + BaseNameOf(path) + kTempSuffix;
    CheckFault(faults, platform::FaultPlan::Op::kOpen, *temp);
    const int fd = mkostemp(temp->data(), O_CLOEXEC);
    if (fd < 0) ThrowErrno();
    struct stat st;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink == 0) {
      close(fd);
      continue;
    }
    return fd;
  }
}

// The old file's owner and group where the process may give them (root: both; others: a group
// they belong to), then its mode bits, which a change of owner may have cleared.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // this process may give neither: the new file stays the process's own
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) ThrowErrno();
}

// Writes the image to a new file beside path and renames it over path. The new file is
// removed again on any failure before the rename.
void ReplaceFile(const std::string& path, std::string_view image, const struct stat& old,
                 platform::FaultPlan* faults) {
  const std::string dir = DirectoryOf(path);
  RemoveStaleCopies(dir);
  std::string temp;
  const int fd = CreateTempCopy(path, &temp, faults);
  try {
    CheckFault(faults, platform::FaultPlan::Op::kWrite, temp);
    WriteAll(fd, image);
    KeepOwnerAndMode(fd, old);
    if (fsync(fd) != 0) ThrowErrno();
  } catch (...) {
    CloseQuietly(fd);
    unlink(temp.c_str());
    throw;
  }
  try {
    CheckFault(faults, platform::FaultPlan::Op::kClose, temp);
  } catch (...) {
    CloseQuietly(fd);
    unlink(temp.c_str());
    throw;
  }
  if (close(fd) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    throw platform::FailureFromErrno(err);
  }
  try {
    CheckFault(faults, platform::FaultPlan::Op::kRename, path);
  } catch (...) {
    unlink(temp.c_str());
    throw;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    throw platform::FailureFromErrno(err);
  }
  // The new name reaches the disk only with the directory flushed as well. The file itself is
  // in place by now, so a directory that cannot be flushed is not a failure of the rewrite.
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
}

}  // namespace

std::optional<std::size_t> RecordWindowStart(std::string_view image) {
  Elf64_Ehdr header;
  if (!ReadAt(image, 0, &header)) return std::nullopt;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_shentsize != sizeof(Elf64_Shdr)) {
    return std::nullopt;
  }
  Elf64_Shdr names;
  if (!ReadSectionHeader(image, header, header.e_shstrndx, &names)) return std::nullopt;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!ReadSectionHeader(image, header, i, &section)) return std::nullopt;
    const uint64_t name_at = names.sh_offset + section.sh_name;
    if (names.sh_size <= section.sh_name || name_at >= image.size()) continue;
    const std::string_view rest = image.substr(name_at, names.sh_size - section.sh_name);
    if (rest.substr(0, rest.find('\0')) != kRecordSection) continue;
    if (section.sh_type == SHT_NOBITS || section.sh_offset >= image.size()) return std::nullopt;
    return static_cast<std::size_t>(section.sh_offset);
  }
  return std::nullopt;
}

std::optional<std::size_t> RunningRecordWindowStart() {
  try {
    struct stat st;
    return RecordWindowStart(ReadWholeFile("/proc/self/exe", &st, nullptr));
  } catch (const platform::Failure&) {
    return std::nullopt;
  }
}

bool PatchRecord(std::string* image, std::string_view record,
                 std::optional<std::size_t> window_if_none) {
  std::optional<std::size_t> start = RecordWindowStart(*image);
  if (!start) start = window_if_none;
  if (!start) return false;
  if (image->size() < *start) throw platform::Failure(62);
  if (image->size() - *start < kRecordWindowSize) throw platform::Failure(62);
  const std::string_view window = std::string_view(*image).substr(*start, kRecordWindowSize);
  const std::size_t p = window.find(record.substr(0, kMarkerLength));
  if (p == std::string_view::npos) return false;
  if (image->size() - *start - p < record.size()) throw platform::Failure(62);
  image->replace(*start + p, record.size(), record);
  return true;
}

bool WriteRecordBack(const std::string& host_path, std::string_view record,
                     platform::FaultPlan* faults) {
  struct stat old;
  std::string image = ReadWholeFile(host_path, &old, faults);
  // A write-protected executable keeps its record, as it would if it were patched in place.
  if (access(host_path.c_str(), W_OK) != 0) ThrowErrno();
  if (!PatchRecord(&image, record, RunningRecordWindowStart())) return false;
  ReplaceFile(host_path, image, old, faults);
  return true;
}

}  // namespace shell
