#include "database/disk_volumes.h"

#include <iterator>

#include "base/text.h"
#include "screen/disk_prompter.h"

namespace database {
namespace {

struct DiskBoundary {
  std::string_view below;  // the first file code of the next disk
  std::string_view disk;
};

// Each disk holds the codes below its boundary not held by an earlier disk.
constexpr DiskBoundary k360KDisks[] = {
    {"COO", "1"}, {"HAP", "2"}, {"MAR", "3"}, {"REY", "4"}, {"WAL", "5"}};
constexpr DiskBoundary k720KDisks[] = {{"HAP", "1"}, {"REY", "2"}};

template <std::size_t N>
std::string FirstDiskBelow(const DiskBoundary (&disks)[N], std::string_view file_code) {
  for (const DiskBoundary& d : disks) {
    if (base::CompareBytes(file_code, d.below) < 0) return std::string(d.disk);
  }
  return "";
}

}  // namespace

std::string AssignedDisk(int disk_type, std::string_view file_code) {
  if (disk_type == 1) return FirstDiskBelow(k360KDisks, file_code);
  if (disk_type == 2) return FirstDiskBelow(k720KDisks, file_code);
  return "";
}

int DataDiskCount(int disk_type) {
  if (disk_type == 1) return static_cast<int>(std::size(k360KDisks));
  if (disk_type == 2) return static_cast<int>(std::size(k720KDisks));
  return 0;
}

std::string DataDiskDirectory(int disk_type, int disk) {
  return std::string(disk_type == 1 ? "360k-" : "720k-") + std::to_string(disk);
}

void SelectDisk(DiskState& state, int disk_type, char drive_letter, std::string_view file_code,
                screen::DiskPrompter& prompter) {
  const std::string disk = AssignedDisk(disk_type, file_code);
  if (disk.empty()) {  // the program disk, in the current drive
    state.floppy_flag = 0;
    state.drive_prefix.clear();
    return;
  }
  state.floppy_flag = 1;
  state.drive_prefix = std::string(1, drive_letter) + ":";
  state.disk_needed = disk;
  if (state.disk_needed != state.disk_in_drive) {
    prompter.AskForDisk(state.disk_needed, drive_letter);
  }
}

void RecordDisk(DiskState& state) { state.disk_in_drive = state.disk_needed; }

}  // namespace database
