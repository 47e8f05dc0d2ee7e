// What follows a failure: the repairable cases show their message and go back to the main
// menu; every other failure ends the program with its standard message.
#ifndef QUORBIX_SHELL_RECOVERY_H_
#define QUORBIX_SHELL_RECOVERY_H_

#include "platform/errors.h"

namespace shell {

struct Session;

// True when the failure was repaired and the main menu follows; false when it is fatal.
bool RecoverFrom(const platform::Failure& failure, Session& session);
// Closes every file (the output file with its end mark), shows the standard message and, on the
// next line, where the failure happened when that is known; returns the exit status for a fatal
// failure.
int EndWithFailure(const platform::Failure& failure, Session& session);
// The ordinary end: normal colours, cleared screen, the output file's end mark. Returns the
// exit status: status itself, or 1 when the output file or the print job could not be finished.
int EndProgram(Session& session, int status);
// The ordinary end after a screen could not be written to standard output (errno error): a
// reader that went away ends it quietly with 128 + SIGPIPE, any other error with 1 and its
// cause on standard error.
int EndAfterScreenOutputLost(Session& session, int error);

}  // namespace shell

#endif  // QUORBIX_SHELL_RECOVERY_H_
