// The data disks of the floppy configurations: which disk holds a data file, the drive prefix
// of its name, and the request to insert a disk. The 360K configuration spreads the files over
// five data disks, the 720K one over two; the last files in code order stay on the program
// disk in the current drive and are never asked for. The program cannot see which disk is in
// the drive: the disk in drive is only what it last recorded.
#ifndef QUORBIX_DATABASE_DISK_VOLUMES_H_
#define QUORBIX_DATABASE_DISK_VOLUMES_H_

#include <string>
#include <string_view>

namespace database {

class DiskPrompter;

// Where the data files lie, as the configuration record gives it.
enum class DiskType {
  kHardDisk,  // all of them in the current directory
  k360K,      // on five 360K data disks, the last ones on the program disk
  k720K,      // on two 720K data disks, the last ones on the program disk
};
// The floppy configurations, in the order their data disks are laid out.
inline constexpr DiskType kFloppyDiskTypes[] = {DiskType::k360K, DiskType::k720K};

struct DiskState {
  std::string drive_prefix;   // "" or the drive letter and ":", put before a file code
  int disk_needed = 0;        // 1 to 5: the data disk of the file about to be opened; 0: none yet
  int disk_in_drive = 0;      // what was last recorded as inserted; 0 asks for any disk
  bool on_data_disk = false;  // the file about to be opened lies on a data disk
};

// The data disk (1 to 5) that holds a file code in a floppy configuration; 0 for a file on the
// program disk and for every file on a hard disk.
int AssignedDisk(DiskType disk_type, std::string_view file_code);

// The data disks laid out as directories beside the data files (quorbix-db disks, quorbix
// --setup): the directory kDisksDirectory holds one directory per data disk, "360k-1" to
// "360k-5" for the 360K configuration and "720k-1", "720k-2" for the 720K one.
inline constexpr std::string_view kDisksDirectory = "disks";
int DataDiskCount(DiskType disk_type);  // 5, 2, and 0 on a hard disk
// REQUIRES: a floppy disk_type and 1 <= disk <= its count
std::string DataDiskDirectory(DiskType disk_type, int disk);

// Run before a data file is opened in a floppy configuration: sets on_data_disk, the drive
// prefix and the disk needed, and asks for the disk when it is not the one in the drive. A file
// on the program disk gets an empty prefix and on_data_disk false; the disk needed is kept then.
void SelectDisk(DiskState& state, DiskType disk_type, char drive_letter,
                std::string_view file_code, DiskPrompter& prompter);

// The disk needed is now taken to be in the drive (after a file was read, and when a command is
// abandoned halfway).
void RecordDisk(DiskState& state);

}  // namespace database

#endif  // QUORBIX_DATABASE_DISK_VOLUMES_H_
