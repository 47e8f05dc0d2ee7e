#include "shell/config.h"

#include "shell/stored_record.h"

namespace shell {

std::string StoredRecord() {
  std::string record(kRecordLength, ' ');
  for (int i = 0; i < kRecordLength; ++i) record[i] = kStoredRecord.bytes[i];
  return record;
}

void Decode(Config* config) {
  const std::string& r = config->record;
  config->cover_name = r.substr(kCoverNamePosition - 1, kCoverNameLength);
  config->edition_label = "XT/AT";
  config->reverse_video = false;
  config->disk_type = database::DiskType::kHardDisk;
  config->drive_letter = r[kDrivePosition - 1];
  if (r[kDiskTypePosition - 1] == '5') {
    config->disk_type = database::DiskType::k360K;
    config->edition_label = "  PC5";
  }
  if (r[kDiskTypePosition - 1] == '2') {
    config->disk_type = database::DiskType::k720K;
    config->edition_label = "  PC2";
  }
  if (r[kVideoPosition - 1] == 'r') config->reverse_video = true;
}

std::string ExecutableName(const std::string& cover_name) {
  std::string name = cover_name;
  // For a name of blanks only, npos + 1 wraps to 0 and the whole name is erased, leaving ".EXE".
  name.erase(name.find_last_not_of(' ') + 1);
  return name + ".EXE";
}

}  // namespace shell
