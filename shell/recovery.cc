#include "shell/recovery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/signals.h"
#include "shell/session.h"

namespace shell {
namespace {

// Closes the data channel and the output file (with its end mark) and ends the print job.
// clean turns false when one of them fails; a terminating signal that ends the wait for the
// spooler is kept in *signal.
void CloseAllFiles(Session& session, bool* clean, int* signal) {
  session.data.Close();
  try {
    session.output.CloseFile();
  } catch (const platform::Failure&) {
    *clean = false;
  }
  // Has a try block of its own, so the print job is ended even when closing the output file
  // failed.
  try {
    session.printer.EndJob();
  } catch (const platform::Failure&) {
    *clean = false;
  } catch (const platform::Interrupted& interrupted) {
    *signal = interrupted.signal;
  }
}

}  // namespace

bool RecoverFrom(const platform::Failure& failure, Session& session) {
  using platform::Operation;
  screen::Console& console = session.console;
  if (failure.code == platform::kFileNotFound && failure.operation == Operation::kHelpOpen) {
    session.help.open = false;
    console.PlainPrompt("HELP.DOC not found ");
    return true;
  }
  if (failure.code == platform::kFileNotFound && failure.operation == Operation::kRecordWriteBack) {
    console.Write(session.executable_name);
    console.PlainPrompt(" not found; configuration change not recorded ");
    return true;
  }
  return false;
}

int EndWithFailure(const platform::Failure& failure, Session& session) {
  bool clean = true;
  int signal = 0;
  CloseAllFiles(session, &clean, &signal);
  screen::Console& console = session.console;
  console.NormalColours();
  // Starts the message on a fresh row when the failure left the cursor in the middle of one.
  if (console.screen().col() != 1) console.LineEnd();
  console.Write(failure.message);
  console.LineEnd();
  if (!failure.where.empty()) {
    console.Write(failure.where);
    console.LineEnd();
  }
  session.terminal.Final(session.screen);
  std::fprintf(stderr, "Quorbix: %s\n", platform::FailureReport(failure).c_str());
  return 1;
}

int EndProgram(Session& session, int status) {
  session.console.set_reverse_video(false);
  session.console.NormalColours();
  session.console.ClearAll();
  session.terminal.Leave(session.screen);
  bool clean = true;
  int signal = 0;
  CloseAllFiles(session, &clean, &signal);
  // An interrupted wait for the spooler gives, for example, 130 for signal 2, but a status that is
  // already nonzero is kept.
  if (signal != 0 && status == 0) status = 128 + signal;
  if (clean) return status;
  std::fprintf(stderr, "Quorbix: the output could not be closed cleanly\n");
  return status == 0 ? 1 : status;
}

int EndAfterScreenOutputLost(Session& session, int error) {
  if (error == EPIPE) return EndProgram(session, platform::BrokenPipeExitStatus());
  std::fprintf(stderr, "Quorbix: standard output: %s\n", std::strerror(error));
  return EndProgram(session, 1);
}

}  // namespace shell
