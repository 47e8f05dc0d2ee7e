// The program's failures and the two ways a command ends early. They travel as exceptions and
// are caught in one place, the main menu loop.
#ifndef QUORBIX_PLATFORM_ERRORS_H_
#define QUORBIX_PLATFORM_ERRORS_H_

#include <exception>
#include <string>

namespace platform {

// Where a failure happened, for the recovery that tells the repairable cases apart.
enum class Operation {
  kOther,
  kHelpOpen,         // closing, test-opening and opening HELP.DOC
  kRecordWriteBack,  // finding the executable, writing the record into it, renaming it
  kOutputFileOpen,   // opening the output file for appending
  kDataFileOpen,     // opening a data file on the data channel
};

// The failure numbers of the program's file and device operations, each with its standard
// message in errors.cc.
enum FailureCode : int {
  kOutOfMemory = 7,  // a field of a data file longer than the memory left
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNumber = 52,  // a closed channel was read
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// A numbered failure with its standard text, e.g. Failure(53) is "File not found".
struct Failure : std::exception {
  explicit Failure(int code, Operation operation = Operation::kOther);
  Failure(int code, std::string message, Operation operation = Operation::kOther);
  const char* what() const noexcept override { return message.c_str(); }
  int code;
  std::string message;
  Operation operation;
  // Where it happened, for the fatal report: the file and the directory it was looked for in
  // ("KOO in /home/x/db"), the device's own message; empty when nothing more is known.
  std::string where;
};

// The fatal report of a failure on one line: its standard message, then ": " and where it
// happened when that is known ("File not found: KOO in /home/x/db").
std::string FailureReport(const Failure& failure);

// The standard message of a failure number; "Unprintable error" for a number without one.
const char* StandardMessage(int code);

// Maps a host errno onto the failure kinds: ENOENT is 53 "File not found" (76 "Path not found"
// when a directory on the way is missing, which the caller knows), EACCES 70, ENOSPC 61, ...
int FailureCodeFromErrno(int err);
Failure FailureFromErrno(int err, Operation operation = Operation::kOther);

// The command ends at once ("N" at " more ", "Y" to the abort question, a key that sorts
// before the first file code). The menu loop starts its next pass; nothing else is reported.
struct ReturnToMenu {
  // The user abandoned the command at " more " or at the abort question: the disk needed is
  // then recorded as the disk in drive, as a finished scan would.
  bool abandoned = false;
};

// Keyboard input ran out (headless mode) while the program waited for a key: the program
// ends as through "X" at the menu.
struct EndOfInput {};

// SIGINT, SIGTERM or SIGHUP arrived: the program ends as through "X", with status 128 + signal.
struct Interrupted {
  int signal;
};

// A screen could not be written to standard output (headless mode), with the errno of the
// failed write: the program ends as through "X". A reader that went away (EPIPE) ends it
// quietly with status 128 + SIGPIPE, as SIGPIPE ends a filter; any other error with status 1
// and a message.
struct ScreenOutputLost {
  int error;
};

}  // namespace platform

#endif  // QUORBIX_PLATFORM_ERRORS_H_
