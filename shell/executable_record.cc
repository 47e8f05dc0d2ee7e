#include "shell/executable_record.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/executable_path.h"
#include "platform/files.h"
#include "platform/whole_file.h"
#include "shell/config.h"

namespace shell {
namespace {

constexpr char kRecordSection[] = ".appcfg";
constexpr std::size_t kMarkerLength = 4;
constexpr std::size_t kTempRandom = 6;  // mkostemp's six letters and digits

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

bool IsTempLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The running program's record marker, the first four characters of the stored record (read
// from it: a second copy of the marker in the program's bytes would be found by the rewrite).
std::string Marker() { return StoredRecord().substr(0, kMarkerLength); }

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::size_t> RunningRecordWindowStart() {
  try {
    platform::FileOwnership ownership;
    return RecordWindowStart(
        platform::ReadWholeFile(platform::RunningExecutablePath(), &ownership));
  } catch (const platform::Failure&) {
    return std::nullopt;
  }
}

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

bool PatchRecord(std::string* image, std::string_view record,
                 std::optional<std::size_t> window_if_none, std::size_t* at) {
  std::optional<std::size_t> start = RecordWindowStart(*image);
  if (!start) start = window_if_none;
  if (!start) return false;
  if (image->size() < *start || image->size() - *start < kRecordWindowSize) {
    throw platform::Failure(platform::kInputPastEnd);
  }
  const std::string_view window = std::string_view(*image).substr(*start, kRecordWindowSize);
  const std::size_t p = window.find(record.substr(0, kMarkerLength));
  if (p == std::string_view::npos) return false;
  if (image->size() - *start - p < record.size()) {
    throw platform::Failure(platform::kInputPastEnd);
  }
  image->replace(*start + p, record.size(), record);
  if (at != nullptr) *at = *start + p;
  return true;
}

bool IsNewExecutableName(std::string_view name) {
  if (name.size() != kNewExecutablePrefix.size() + kTempRandom) return false;
  if (name.substr(0, kNewExecutablePrefix.size()) != kNewExecutablePrefix) return false;
  for (char c : name.substr(kNewExecutablePrefix.size())) {
    if (!IsTempLetter(c)) return false;
  }
  return true;
}

bool WriteRecordBack(platform::Files& files, const std::string& host_path,
                     std::string_view record, const std::string& new_name) {
  const std::string dir = DirectoryOf(host_path);
  try {
    platform::FileOwnership ownership;
    std::string image = files.ReadWhole(host_path, &ownership);
    // A write-protected executable keeps its record, as it would if it were patched in place.
    platform::RequireWritable(host_path);
    std::size_t at = 0;
    if (!PatchRecord(&image, record, RunningRecordWindowStart(), &at)) return false;
    const std::string marker = Marker();
    platform::RemoveStaleReplacements(host_path, IsNewExecutableName,
                                      [&marker](std::string_view bytes) {
                                        return bytes.find(marker) != std::string_view::npos;
                                      });
    files.ReplaceWholeAs(host_path, new_name, image, ownership,
                         {std::string(kNewExecutablePrefix), at, record.size()});
    return true;
  } catch (platform::Failure& failure) {
    // Every failure names the file and its directory: the new name when that was taken.
    const bool taken = failure.code == platform::kFileAlreadyExists && !new_name.empty();
    if (failure.where.empty()) {
      failure.where = (taken ? new_name : BaseNameOf(host_path)) + " in " + dir;
    }
    throw;
  }
}

}  // namespace shell
