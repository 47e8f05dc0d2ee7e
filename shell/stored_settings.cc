#include "shell/stored_settings.h"

#include "base/cp437.h"
#include "platform/files.h"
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

}  // namespace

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
  platform::FileOwnership ownership;
  const std::string old_image = files.whole_files().Read(host_path, &ownership);
  const std::optional<std::string> record = RecordIn(old_image);
  if (!record) return Carried::kNoRecordInFile;
  std::string image = program_image;
  if (!PatchRecord(&image, *record)) return Carried::kNoWindowInImage;
  if (image == old_image) return Carried::kUnchanged;
  files.whole_files().Replace(host_path, image, ownership);
  return Carried::kReplaced;
}

}  // namespace shell
