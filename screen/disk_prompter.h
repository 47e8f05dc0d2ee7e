// The request to insert a data disk on the screen, as the menu answers the data files' request
// in the floppy configurations: " insert disk N in X: drive " in the highlight colours at the
// cursor, a single-key wait, a new page for the line counter, then the request is blanked and
// the cursor put at column 1 of its row.
#ifndef QUORBIX_SCREEN_DISK_PROMPTER_H_
#define QUORBIX_SCREEN_DISK_PROMPTER_H_

namespace screen {

class Output;

class ConsoleDiskPrompter {
 public:
  explicit ConsoleDiskPrompter(Output& output) : output_(output) {}
  // Asks for the disk (1 to 5) in the drive and returns once a key was pressed.
  void AskForDisk(int disk, char drive_letter);

 private:
  Output& output_;
};

}  // namespace screen

#endif  // QUORBIX_SCREEN_DISK_PROMPTER_H_
