#include "shell/stored_settings.h"

#include "base/cp437.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/host_paths.h"
#include "platform/image_file.h"
#include "platform/program_directory.h"
#include "shell/config.h"
#include "shell/executable_record.h"

namespace shell {
namespace {

constexpr std::size_t kMarkerLength = 4;

// The texts of the reconfiguration's own choices.
const char* DiskTypeText(database::DiskType disk_type) {
  switch (disk_type) {
    case database::DiskType::k360K: return "5.25 inch 360K floppy (prompts for 5 data disks)";
    case database::DiskType::k720K: return "3.5 inch 720K floppy (prompts for 2 data disks)";
    case database::DiskType::kHardDisk: break;
  }
  return "hard disk";
}

std::optional<std::string> RecordInImage(const platform::ImageFile& image) {
  try {
    const std::optional<std::uint64_t> at =
        RecordPosition(image, StoredRecord().substr(0, kMarkerLength), std::nullopt);
    if (!at) return std::nullopt;
    return image.Read(*at, kRecordLength);
  } catch (const platform::Failure& failure) {
    if (failure.code == platform::kInputPastEnd) return std::nullopt;  // cut short
    throw;
  }
}

// Whether the file holds exactly these bytes, read a piece at a time.
bool HoldsExactly(const platform::ImageFile& file, std::string_view bytes) {
  if (file.size() != bytes.size()) return false;
  constexpr std::size_t kPiece = 1 << 16;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    if (file.Read(at, piece.size()) != piece) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> RecordInFile(const std::string& host_path) {
  return RecordInImage(platform::ImageFile(host_path));
}

std::optional<std::string> RecordIn(std::string_view image) {
  const std::optional<std::size_t> start = RecordWindowStart(image);
  if (!start || image.size() - *start < kRecordWindowSize) return std::nullopt;
  const std::string_view window = image.substr(*start, kRecordWindowSize);
  const std::size_t p = window.find(StoredRecord().substr(0, kMarkerLength));
  if (p == std::string_view::npos || image.size() - *start - p < kRecordLength) {
    return std::nullopt;
  }
  return std::string(image.substr(*start + p, kRecordLength));
}

std::string DescribeRecord(std::string_view record) {
  Config config;
  config.record = std::string(record);
  Decode(&config);
  std::string cover_name = config.cover_name;
  cover_name.erase(cover_name.find_last_not_of(' ') + 1);
  return "cover name: " + base::Cp437ToUtf8(cover_name) + "\n" +
         "reverse video: " + (config.reverse_video ? "yes" : "no") + "\n" +
         "disk type: " + DiskTypeText(config.disk_type) + "\n" +
         "floppy drive: " + base::Cp437ToUtf8(std::string(1, config.drive_letter)) + "\n";
}

Carried CarryRecordInto(platform::Files& files, const std::string& program_image,
                        const std::string& host_path) {
  const platform::DirectoryLock lock(platform::DirectoryOf(host_path));
  if (lock.state() == platform::DirectoryLock::State::kHeldByOther) return Carried::kUnderWay;
  const platform::ImageFile old_file(host_path);
  const std::optional<std::string> record = RecordInImage(old_file);
  if (!record) return Carried::kNoRecordInFile;
  std::string image = program_image;
  if (!PatchRecord(&image, *record)) return Carried::kNoWindowInImage;
  if (HoldsExactly(old_file, image)) return Carried::kUnchanged;
  files.whole_files().Replace(host_path, image, old_file.ownership());
  return Carried::kReplaced;
}

}  // namespace shell
