// The request to insert a data disk, as the data files ask for it in the floppy configurations.
// The program cannot see the disk: the answer is only that the user said it is there. Whoever
// runs the searches fulfils it (the menu on its screen).
#ifndef QUORBIX_DATABASE_DISK_PROMPTER_H_
#define QUORBIX_DATABASE_DISK_PROMPTER_H_

namespace database {

class DiskPrompter {
 public:
  virtual ~DiskPrompter() = default;
  // Asks for the disk (1 to 5) in the drive and returns once the user says it is there.
  virtual void AskForDisk(int disk, char drive_letter) = 0;
};

}  // namespace database

#endif  // QUORBIX_DATABASE_DISK_PROMPTER_H_
