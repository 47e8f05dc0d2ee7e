// The data disks of the floppy configurations: which disk holds a data file, the drive prefix
// of its name, and the request to insert a disk. Disk type 1 spreads the files over five 360K
// data disks, type 2 over two 720K disks; the last files in code order stay on the program
// disk in the current drive and are never asked for. The program cannot see which disk is in
// the drive: the disk in drive is only what it last recorded.
#ifndef QUORBIX_DATABASE_DISK_VOLUMES_H_
#define QUORBIX_DATABASE_DISK_VOLUMES_H_

#include <string>
#include <string_view>

namespace screen {
class DiskPrompter;
}  // namespace screen

namespace database {

struct DiskState {
  std::string drive_prefix;   // "" or the drive letter and ":", put before a file code
  std::string disk_needed;    // "1" to "5": the data disk of the file about to be opened
  std::string disk_in_drive;  // what was last recorded as inserted; "" asks for any disk
  int floppy_flag = 0;        // 1 while the file about to be opened lies on a data disk
};

// The data disk ("1" to "5") that holds a file code for disk type 1 or 2; empty for a file on
// the program disk and for any other disk type.
std::string AssignedDisk(int disk_type, std::string_view file_code);

// The data disks laid out as directories beside the data files (quorbix-db disks, quorbix
// --setup): the directory kDisksDirectory holds one directory per data disk, "360k-1" to
// "360k-5" for disk type 1 and "720k-1", "720k-2" for type 2.
inline constexpr std::string_view kDisksDirectory = "disks";
int DataDiskCount(int disk_type);  // 5, 2, and 0 for any other disk type
std::string DataDiskDirectory(int disk_type, int disk);  // REQUIRES: 1 <= disk <= the count

// Run before a data file is opened in a floppy configuration: sets the floppy flag, the drive
// prefix and the disk needed, and asks for the disk when it is not the one in the drive. A file
// on the program disk gets an empty prefix and flag 0; the disk needed is kept then.
void SelectDisk(DiskState& state, int disk_type, char drive_letter, std::string_view file_code,
                screen::DiskPrompter& prompter);

// The disk needed is now taken to be in the drive (after a file was read, and when a command is
// abandoned halfway).
void RecordDisk(DiskState& state);

}  // namespace database

#endif  // QUORBIX_DATABASE_DISK_VOLUMES_H_
