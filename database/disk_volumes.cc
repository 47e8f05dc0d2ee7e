/*
 * Maps a file code to its data disk by comparing it with a short table of boundaries, and tracks
 * which disk is wanted and which was last recorded. SelectDisk comes before a file is opened and
 * may prompt; RecordDisk comes later and makes the wanted disk the recorded one.
 */
#include "database/disk_volumes.h"

#include <iterator>

#include "base/text.h"
#include "database/disk_prompter.h"

namespace database {
namespace {

struct DiskBoundary {
  std::string_view below;  // the first file code of the next disk
  int disk;
};

// Each disk holds the codes below its boundary not held by an earlier disk.
constexpr DiskBoundary k360KDisks[] = {{"COO", 1}, {"HAP", 2}, {"MAR", 3}, {"REY", 4}, {"WAL", 5}};
constexpr DiskBoundary k720KDisks[] = {{"HAP", 1}, {"REY", 2}};

template <std::size_t N>
int FirstDiskBelow(const DiskBoundary (&disks)[N], std::string_view file_code) {
  // The first boundary above the code wins, so the tables must stay in ascending order. With 360K
  // disks "HAP" is not below "HAP" but is below "MAR", which gives disk 3; "WAL" is below none and
  // gives 0.
  for (const DiskBoundary& d : disks) {
    if (base::CompareBytes(file_code, d.below) < 0) return d.disk;
  }
  return 0;
}

}  // namespace

int AssignedDisk(DiskType disk_type, std::string_view file_code) {
  switch (disk_type) {
    case DiskType::kHardDisk: break;
    case DiskType::k360K: return FirstDiskBelow(k360KDisks, file_code);
    case DiskType::k720K: return FirstDiskBelow(k720KDisks, file_code);
  }
  return 0;
}

int DataDiskCount(DiskType disk_type) {
  switch (disk_type) {
    case DiskType::kHardDisk: break;
    case DiskType::k360K: return static_cast<int>(std::size(k360KDisks));
    case DiskType::k720K: return static_cast<int>(std::size(k720KDisks));
  }
  return 0;
}

std::string DataDiskDirectory(DiskType disk_type, int disk) {
  return std::string(disk_type == DiskType::k360K ? "360k-" : "720k-") + std::to_string(disk);
}

void SelectDisk(DiskState& state, DiskType disk_type, char drive_letter,
                std::string_view file_code, DiskPrompter& prompter) {
  const int disk = AssignedDisk(disk_type, file_code);
  if (disk == 0) {  // the program disk, in the current drive
    // disk_needed is left alone, so a RecordDisk after this file records the earlier data disk
    // again, not 0.
    state.on_data_disk = false;
    state.drive_prefix.clear();
    return;
  }
  state.on_data_disk = true;
  state.drive_prefix = std::string(1, drive_letter) + ":";
  state.disk_needed = disk;
  // disk_in_drive does not change here: until RecordDisk runs, selecting the same disk again
  // prompts again.
  if (state.disk_needed != state.disk_in_drive) {
    prompter.AskForDisk(state.disk_needed, drive_letter);
  }
}

void RecordDisk(DiskState& state) { state.disk_in_drive = state.disk_needed; }

}  // namespace database
