#include "database/disk_volumes.h"

#include "database/record_reader.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "screen/console.h"
#include "screen/output.h"

namespace database {
namespace {

constexpr int kFileNotFound = 53;
constexpr int kPromptLength = 27;  // " insert disk N in X: drive " with a one-digit disk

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
    if (platform::CompareBytes(file_code, d.below) < 0) return std::string(d.disk);
  }
  return "";
}

// The request itself, whatever the disk in drive.
void AskForDisk(const DiskState& state, char drive_letter, screen::Console& console,
                screen::Paging& paging) {
  console.SaveCursor();
  const int row = console.screen().row();
  console.HighlightColours();
  console.Write(" insert disk " + state.disk_needed + " in " + std::string(1, drive_letter) +
                ": drive ");
  console.NormalColours();
  console.WaitKey();
  paging.line_counter = 0;
  console.MoveTo(row, 1);
  console.Write(std::string(kPromptLength, ' '));
  console.MoveTo(row, 1);
}

}  // namespace

std::string AssignedDisk(int disk_type, std::string_view file_code) {
  if (disk_type == 1) return FirstDiskBelow(k360KDisks, file_code);
  if (disk_type == 2) return FirstDiskBelow(k720KDisks, file_code);
  return "";
}

void SelectDisk(DiskState& state, int disk_type, char drive_letter, std::string_view file_code,
                screen::Console& console, screen::Paging& paging) {
  const std::string disk = AssignedDisk(disk_type, file_code);
  if (disk.empty()) {  // the program disk, in the current drive
    state.floppy_flag = 0;
    state.drive_prefix.clear();
    return;
  }
  state.floppy_flag = 1;
  state.drive_prefix = std::string(1, drive_letter) + ":";
  state.disk_needed = disk;
  DiskPrompt(state, drive_letter, console, paging);
}

void DiskPrompt(DiskState& state, char drive_letter, screen::Console& console,
                screen::Paging& paging) {
  if (state.floppy_flag == 0 || state.disk_needed == state.disk_in_drive) return;
  AskForDisk(state, drive_letter, console, paging);
}

void RecordDisk(DiskState& state) { state.disk_in_drive = state.disk_needed; }

void OpenDataFile(DataChannel& data, platform::Files& files, DiskState& state, char drive_letter,
                  std::string_view file_code, screen::Console& console, screen::Paging& paging) {
  const std::string name = state.drive_prefix + std::string(file_code);
  for (;;) {
    try {
      data.Open(files, name);  // closes the channel first; failures come tagged
      return;
    } catch (const platform::Failure& failure) {
      if (failure.code != kFileNotFound || state.floppy_flag != 1) throw;
    }
    // The wrong disk is in the drive. Ask even when the disk needed is the one recorded as in
    // the drive: the recorded disk does not hold the file, and a silent retry would never end.
    AskForDisk(state, drive_letter, console, paging);
    paging.line_counter = 0;
    data.Close();
  }
}

}  // namespace database
