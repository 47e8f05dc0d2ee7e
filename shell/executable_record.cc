#include "shell/executable_record.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"

namespace shell {
namespace {

constexpr char kRecordSection[] = ".appcfg";
constexpr std::size_t kMarkerLength = 4;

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

// Writes the image to a new file beside path and renames it over path. The new file is
// removed again on any failure before the rename.
void ReplaceFile(const std::string& path, std::string_view image, const struct stat& old,
                 platform::FaultPlan* faults) {
  const std::string dir = DirectoryOf(path);
  std::string temp = dir + "/." + BaseNameOf(path) + ".XXXXXX";
  CheckFault(faults, platform::FaultPlan::Op::kOpen, temp);
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) ThrowErrno();
  try {
    CheckFault(faults, platform::FaultPlan::Op::kWrite, temp);
    WriteAll(fd, image);
    if (fchmod(fd, old.st_mode & 07777) != 0) ThrowErrno();
    if (geteuid() == 0 && fchown(fd, old.st_uid, old.st_gid) != 0) ThrowErrno();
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

bool PatchRecord(std::string* image, std::string_view record) {
  const std::optional<std::size_t> start = RecordWindowStart(*image);
  if (!start) return false;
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
  if (!PatchRecord(&image, record)) return false;
  ReplaceFile(host_path, image, old, faults);
  return true;
}

}  // namespace shell
