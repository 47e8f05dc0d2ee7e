#include "database/data_files.h"

#include <string>

#include "platform/errors.h"
#include "database/disk_prompter.h"

namespace database {

DataFiles::DataFiles(platform::Files& files, DiskPrompter& prompter)
    : files_(files), prompter_(prompter) {}

void DataFiles::SetDisks(DiskType disk_type, char drive_letter) {
  disk_type_ = disk_type;
  drive_letter_ = drive_letter;
}

void DataFiles::ForgetDisk() {
  disks_.drive_prefix.clear();
  disks_.disk_in_drive = 0;
  disks_.on_data_disk = false;
}

void DataFiles::Open(std::string_view file_code) {
  if (disk_type_ != DiskType::kHardDisk) SelectDisk(disks_, disk_type_, drive_letter_, file_code, prompter_);
  const std::string name = disks_.drive_prefix + std::string(file_code);
  for (;;) {
    try {
      channel_.Open(files_, name);  // closes the channel first; failures come tagged
      return;
    } catch (const platform::Failure& failure) {
      if (failure.code != platform::kFileNotFound || !disks_.on_data_disk) throw;
    }
    // The wrong disk is in the drive. Ask even when the disk needed is the one recorded as in
    // the drive: the recorded disk does not hold the file, and a silent retry would never end.
    prompter_.AskForDisk(disks_.disk_needed, drive_letter_);
    channel_.Close();
  }
}

}  // namespace database
