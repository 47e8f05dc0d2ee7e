// The request to insert a data disk, as the data files ask for it in the floppy
// configurations. The program cannot see the disk: the answer is only that a key was pressed.
#ifndef QUORBIX_SCREEN_DISK_PROMPTER_H_
#define QUORBIX_SCREEN_DISK_PROMPTER_H_

namespace screen {

class Output;

class DiskPrompter {
 public:
  virtual ~DiskPrompter() = default;
  // Asks for the disk (1 to 5) in the drive and returns once the user says it is there.
  virtual void AskForDisk(int disk, char drive_letter) = 0;
};

// The request on the screen: " insert disk N in X: drive " in the highlight colours at the
// cursor, a single-key wait, a new page for the line counter, then the request is blanked and
// the cursor put at column 1 of its row.
class ConsoleDiskPrompter : public DiskPrompter {
 public:
  explicit ConsoleDiskPrompter(Output& output) : output_(output) {}
  void AskForDisk(int disk, char drive_letter) override;

 private:
  Output& output_;
};

}  // namespace screen

#endif  // QUORBIX_SCREEN_DISK_PROMPTER_H_
