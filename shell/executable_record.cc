#include "shell/executable_record.h"

#include <string>

#include "platform/elf_sections.h"
#include "platform/errors.h"
#include "platform/executable_path.h"
#include "platform/files.h"
#include "platform/host_paths.h"
#include "platform/image_file.h"
#include "platform/program_directory.h"
#include "platform/whole_file.h"
#include "platform/write_target.h"
#include "shell/config.h"

namespace shell {
namespace {

constexpr char kRecordSection[] = ".appcfg";
constexpr std::size_t kMarkerLength = 4;
constexpr std::size_t kTempRandom = 6;  // mkostemp's six letters and digits

bool IsTempLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The running program's record marker, the first four characters of the stored record (read
// from it: a second copy of the marker in the program's bytes would be found by the rewrite).
std::string Marker() { return StoredRecord().substr(0, kMarkerLength); }

// Names the file and its directory in a failure that does not say where it happened.
template <typename Step>
auto NamingFailures(const std::string& name, const std::string& dir, Step step) {
  try {
    return step();
  } catch (platform::Failure& failure) {
    if (failure.where.empty()) failure.where = name + " in " + dir;
    throw;
  }
}

}  // namespace

std::optional<std::size_t> RunningRecordWindowStart() {
  try {
    return platform::ElfSectionOffset(platform::ImageFile(platform::RunningExecutablePath()),
                                      kRecordSection);
  } catch (const platform::Failure&) {
    return std::nullopt;
  }
}

std::optional<std::uint64_t> RecordPosition(const platform::ImageFile& image,
                                            std::string_view marker,
                                            std::optional<std::size_t> window_if_none) {
  std::optional<std::size_t> start = platform::ElfSectionOffset(image, kRecordSection);
  if (!start) start = window_if_none;
  if (!start) return std::nullopt;
  if (image.size() < *start || image.size() - *start < kRecordWindowSize) {
    throw platform::Failure(platform::kInputPastEnd);
  }
  const std::string window = image.Read(*start, kRecordWindowSize);
  if (window.size() < kRecordWindowSize) throw platform::Failure(platform::kInputPastEnd);
  const std::size_t p = window.find(marker);
  if (p == std::string::npos) return std::nullopt;
  if (image.size() - *start - p < kRecordLength) throw platform::Failure(platform::kInputPastEnd);
  return *start + p;
}

std::optional<std::size_t> RecordWindowStart(std::string_view image) {
  return platform::ElfSectionOffset(image, kRecordSection);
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
  const std::string dir = platform::DirectoryOf(host_path);
  const std::string name = platform::BaseNameOf(host_path);
  const bool renamed = !new_name.empty() && new_name != name;
  bool written = false;
  if (renamed && platform::NameTaken(dir, new_name)) {
    platform::Failure taken(platform::kFileAlreadyExists);
    taken.where = new_name + " in " + dir;
    throw taken;
  }
  NamingFailures(name, dir, [&] {
    platform::FileOwnership ownership;
    std::string image = files.whole_files().Read(host_path, &ownership);
    // A write-protected executable keeps its record, as it would if it were patched in place.
    // A symbolic link has no permissions of its own: what it leads to is never written.
    if (!platform::IsSymbolicLink(host_path)) platform::RequireWritable(host_path);
    std::size_t at = 0;
    if (!PatchRecord(&image, record, RunningRecordWindowStart(), &at)) return;
    const std::string marker = Marker();
    // A copy killed before its first byte is empty: nothing of anyone's is lost with it.
    platform::RemoveStaleReplacements(host_path, IsNewExecutableName,
                                      [&marker](std::string_view bytes) {
                                        return bytes.empty() ||
                                               bytes.find(marker) != std::string_view::npos;
                                      });
    files.whole_files().Replace(host_path, image, ownership,
                                {std::string(kNewExecutablePrefix), at, record.size()});
    written = true;
  });
  if (!written) return false;
  if (renamed) {
    NamingFailures(new_name, dir, [&] { files.whole_files().RenameWithoutReplacing(host_path, new_name); });
  }
  return true;
}

bool PatchRecordInPlace(platform::Files& files, const std::string& host_path,
                        std::string_view record) {
  const std::string dir = platform::DirectoryOf(host_path);
  return NamingFailures(platform::BaseNameOf(host_path), dir, [&] {
    if (platform::IsSymbolicLink(host_path)) throw platform::Failure(platform::kPermissionDenied);
    const platform::ImageFile image(host_path);
    if (!image.regular() || image.links() != 1) {
      throw platform::Failure(platform::kPermissionDenied);
    }
    const std::optional<std::uint64_t> at =
        RecordPosition(image, Marker(), RunningRecordWindowStart());
    if (!at) return false;
    files.whole_files().PatchInPlace(host_path, image.id(), *at, record);
    return true;
  });
}

}  // namespace shell
