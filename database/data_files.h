// The data files as the searches reach them: the data channel, the floppy disks behind it and
// the request for a disk. A file is opened by its code alone; in a floppy configuration the
// disk that holds it is chosen, and asked for, first.
#ifndef QUORBIX_DATABASE_DATA_FILES_H_
#define QUORBIX_DATABASE_DATA_FILES_H_

#include <string_view>

#include "database/disk_volumes.h"
#include "database/record_reader.h"

namespace platform {
class Files;
}  // namespace platform

namespace database {

class DiskPrompter;

class DataFiles {
 public:
  // files and prompter must outlive the data files.
  DataFiles(platform::Files& files, DiskPrompter& prompter);
  DataFiles(const DataFiles&) = delete;
  DataFiles& operator=(const DataFiles&) = delete;

  // The disk type and the floppy drive, as decoded from the configuration on every pass of the
  // main menu.
  void SetDisks(DiskType disk_type, char drive_letter);

  // Opens drive prefix + file code on the channel, closing what it held; in a floppy
  // configuration the disk is selected first. When the file is not found on a data disk
  // (on_data_disk) the user is asked for the disk needed, even when it is the one recorded as
  // in the drive, and the open is tried again, as often as it takes. Every other failure is
  // thrown, tagged as the data file opening.
  void Open(std::string_view file_code);
  bool is_open() const { return channel_.is_open(); }
  bool AtEnd() { return channel_.AtEnd(); }
  void Read(Record* out) { channel_.Read(out); }
  void Close() { channel_.Close(); }
  // The channel itself, for the entry printer that reads an entry's continuation records.
  DataChannel& channel() { return channel_; }

  // The disk needed is now taken to be in the drive (after a file was read, and when a
  // command is abandoned halfway).
  void RecordDisk() { database::RecordDisk(disks_); }
  // After a reconfiguration: the next data disk is asked for whatever the answer, and a
  // missing data file on a hard disk is never taken for a wrong data disk.
  void ForgetDisk();
  DiskState& disks() { return disks_; }

 private:
  platform::Files& files_;
  DiskPrompter& prompter_;
  DataChannel channel_;
  DiskState disks_;
  DiskType disk_type_ = DiskType::kHardDisk;
  char drive_letter_ = 'B';
};

}  // namespace database

#endif  // QUORBIX_DATABASE_DATA_FILES_H_
