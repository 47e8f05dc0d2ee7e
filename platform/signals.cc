#include "platform/signals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include <termios.h>
#include <unistd.h>

#include "platform/errors.h"

namespace platform {
namespace {

// Signal handlers receive nothing but the signal number, so what they share with the program
// has to sit in static storage. These two objects are the only such state of the program:
// the terminating signal that arrived, and the terminal modes a crash must put back.
volatile std::sig_atomic_t pending_signal = 0;

struct TerminalRestore {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  struct termios saved {};
  bool hooks_installed = false;
};
TerminalRestore terminal_restore;

extern "C" void OnTerminationSignal(int signal, siginfo_t* info, void*) {
  // A write of the program's own into a pipe whose reader has gone (the spooler, a closed
  // standard output) raises SIGPIPE from this very process; that write fails with EPIPE and
  // is handled where it happened. Only a SIGPIPE sent by another process ends the program.
  if (signal == SIGPIPE && info != nullptr && info->si_pid == getpid()) return;
  if (pending_signal == 0) pending_signal = signal;
}

// Every signal whose default action ends the process, but for the crashes (a fault of the
// program itself, handled by the terminal restore below) and SIGKILL, which cannot be caught.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE,
                              SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF,
                              SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

// Only async-signal-safe calls: tcsetattr and write.
void RestoreTerminalModes() {
  if (!terminal_restore.armed) return;
  terminal_restore.armed = 0;
  tcsetattr(terminal_restore.fd, TCSANOW, &terminal_restore.saved);
  // Normal colours, cursor visible, back from the alternate screen.
  static constexpr char kReset[] = "\033[0m\033[?25h\033[?1049l";
  const ssize_t written = write(terminal_restore.fd, kReset, sizeof kReset - 1);
  (void)written;  // nothing more can be done while the process ends
}

extern "C" void OnCrashSignal(int signal) {
  RestoreTerminalModes();
  // SA_RESETHAND gave the signal back its default action: raised again, it takes effect as
  // soon as this handler returns.
  std::raise(signal);
}

extern "C" void OnExit() { RestoreTerminalModes(); }

[[noreturn]] void OnTerminate() {
  RestoreTerminalModes();
  std::fputs("Quorbix: unexpected failure, the program ends\n", stderr);
  std::abort();
}

}  // namespace

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_sigaction = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocked read returns with EINTR
  for (int signal : EndingSignals()) sigaction(signal, &action, nullptr);
}


void ThrowIfInterrupted() {
  const int signal = pending_signal;
  if (signal != 0) throw Interrupted{signal};
}

int BrokenPipeExitStatus() { return 128 + SIGPIPE; }

void ArmTerminalRestore(int fd) {
  if (tcgetattr(fd, &terminal_restore.saved) != 0) return;
  terminal_restore.fd = fd;
  terminal_restore.armed = 1;
  if (terminal_restore.hooks_installed) return;
  terminal_restore.hooks_installed = true;
  struct sigaction action {};
  action.sa_handler = OnCrashSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    sigaction(signal, &action, nullptr);
  }
  std::set_terminate(OnTerminate);
  std::atexit(OnExit);
}

void DisarmTerminalRestore() { terminal_restore.armed = 0; }

}  // namespace platform
