// The configuration record: 15 characters stored inside the program's own executable, copied
// into the working record at start and decoded on every pass of the main menu.
#ifndef QUORBIX_SHELL_CONFIG_H_
#define QUORBIX_SHELL_CONFIG_H_

#include <optional>
#include <string>

#include "database/disk_volumes.h"

namespace shell {

constexpr int kRecordLength = 15;
// Positions, counted from 1: 1-4 marker, 5 disk type, 6 video, 7 floppy drive, 8-15 cover name.
constexpr int kDiskTypePosition = 5;
constexpr int kVideoPosition = 6;
constexpr int kDrivePosition = 7;
constexpr int kCoverNamePosition = 8;
constexpr int kCoverNameLength = 8;

struct Config {
  std::string record;  // the working record, always 15 characters
  // Decoded from the record on every pass of the main menu:
  std::string cover_name;     // positions 8 to 15, trailing blanks included
  std::string edition_label;  // "XT/AT", "  PC5" or "  PC2"
  database::DiskType disk_type = database::DiskType::kHardDisk;
  bool reverse_video = false;
  char drive_letter = 'B';
  // The drive of the data disks in a floppy configuration; nullopt on a hard disk.
  std::optional<char> data_drive() const {
    if (disk_type == database::DiskType::kHardDisk) return std::nullopt;
    return drive_letter;
  }
};

// The record as the executable carries it ("ZXZXh BQuorbix " as built).
std::string StoredRecord();
// Sets the decoded values from the working record; no character is ever refused.
void Decode(Config* config);
// The executable file's name: the cover name without its trailing blanks, then ".EXE".
std::string ExecutableName(const std::string& cover_name);

}  // namespace shell

#endif  // QUORBIX_SHELL_CONFIG_H_
