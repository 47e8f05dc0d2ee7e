#include "platform/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/errors.h"

namespace platform {
namespace {

// Signal handlers receive nothing but the signal number, so what they share with the program
// has to sit in static storage. These two objects are the only such state of the program:
// the signals that arrived, and the terminal modes a crash must put back.
struct SignalFlags {
  volatile std::sig_atomic_t pending = 0;  // the first terminating signal
  volatile std::sig_atomic_t stop = 0;     // a SIGTSTP not yet acted on
  volatile std::sig_atomic_t continued = 0;
};
SignalFlags signal_flags;

struct TerminalRestore {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  struct termios saved {};
  bool hooks_installed = false;
  char window_request[32] = {};  // written after the reset when not empty
};
TerminalRestore terminal_restore;

extern "C" void OnTerminationSignal(int signal, siginfo_t* info, void*) {
  // A write of the program's own into a pipe whose reader has gone (the spooler, a closed
  // standard output) raises SIGPIPE from this very process; that write fails with EPIPE and
  // is handled where it happened. Only a SIGPIPE sent by another process ends the program.
  if (signal == SIGPIPE && info != nullptr && info->si_pid == getpid()) return;
  if (signal_flags.pending == 0) signal_flags.pending = signal;
}

extern "C" void OnJobControlSignal(int signal) {
  if (signal == SIGTSTP) signal_flags.stop = 1;
  if (signal == SIGCONT) signal_flags.continued = 1;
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
  ssize_t written = write(terminal_restore.fd, kReset, sizeof kReset - 1);
  std::size_t length = 0;
  while (length < sizeof terminal_restore.window_request &&
         terminal_restore.window_request[length] != '\0') {
    ++length;
  }
  if (length > 0) written = write(terminal_restore.fd, terminal_restore.window_request, length);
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

// The first bytes of a small file of /proc, ended by a zero byte; only open, read and close,
// which a signal handler may call.
void ReadProcFile(const char* path, char* buf, std::size_t size) {
  std::size_t n = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    while (n + 1 < size) {
      const ssize_t got = read(fd, buf + n, size - 1 - n);
      if (got <= 0) break;
      n += static_cast<std::size_t>(got);
    }
    close(fd);
  }
  buf[n] = '\0';
}

// The decimal number at text, blanks and tabs before it skipped; 0 when there is none.
long NumberAt(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return value;
}

// Where the text key begins in text, or nullptr (strstr, which a handler may not rely on).
const char* Find(const char* text, const char* key) {
  for (; *text != '\0'; ++text) {
    std::size_t i = 0;
    while (key[i] != '\0' && text[i] == key[i]) ++i;
    if (key[i] == '\0') return text;
  }
  return nullptr;
}

// Whether a child of this process traces it: the leak check's tracer.
bool TracedByOwnChild() {
  char buf[2048];
  ReadProcFile("/proc/self/status", buf, sizeof buf);
  const char* field = Find(buf, "TracerPid:");
  if (field == nullptr) return false;
  long tracer = NumberAt(field + sizeof "TracerPid:" - 1);
  if (tracer <= 0) return false;
  // "/proc/<tracer>/stat" holds "pid (name) state ppid ...", and the name may hold blanks and
  // parentheses: the parent comes after the state that follows the last ')'.
  char path[32] = "/proc/";
  char digits[24];
  int count = 0;
  for (; tracer > 0 && count < 23; tracer /= 10) digits[count++] = static_cast<char>('0' + tracer % 10);
  std::size_t at = 6;
  while (count > 0) path[at++] = digits[--count];
  for (const char* tail = "/stat"; *tail != '\0'; ++tail) path[at++] = *tail;
  path[at] = '\0';
  ReadProcFile(path, buf, sizeof buf);
  const char* name_end = nullptr;
  for (const char* c = buf; *c != '\0'; ++c) {
    if (*c == ')') name_end = c;
  }
  if (name_end == nullptr || name_end[1] != ' ' || name_end[2] == '\0') return false;
  return NumberAt(name_end + 3) == getpid();
}

extern "C" void OnContinueAtExit(int) {
  const int saved_errno = errno;
  if (TracedByOwnChild()) kill(getpid(), SIGSTOP);  // the stop the tracer waits for
  errno = saved_errno;
}

extern "C" void ArmContinueAtExit() {
  struct sigaction action {};
  action.sa_handler = OnContinueAtExit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
}

}  // namespace

void KeepExitCheckStoppable() { std::atexit(ArmContinueAtExit); }

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_sigaction = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocked read returns with EINTR
  for (int signal : EndingSignals()) sigaction(signal, &action, nullptr);
}

void InstallJobControlHandlers() {
  struct sigaction action {};
  action.sa_handler = OnJobControlSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
  sigaction(SIGCONT, &action, nullptr);
}

bool TakeStopRequest() {
  if (signal_flags.stop == 0) return false;
  signal_flags.stop = 0;
  return true;
}

bool TakeContinued() {
  if (signal_flags.continued == 0) return false;
  signal_flags.continued = 0;
  return true;
}

void StopUntilContinued(bool whole_group) {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction own {};
  sigaction(SIGTSTP, &stop, &own);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  // A signal the process sends to itself is delivered before kill returns: the process stops
  // here and goes on from here.
  if (whole_group) {
    kill(0, SIGTSTP);
  } else {
    kill(getpid(), SIGTSTP);
  }
  sigaction(SIGTSTP, &own, nullptr);
  signal_flags.stop = 0;
}

void ThrowIfInterrupted() {
  const int signal = signal_flags.pending;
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

void ArmWindowRestore(const char* request) {
  std::size_t i = 0;
  for (; request[i] != '\0' && i + 1 < sizeof terminal_restore.window_request; ++i) {
    terminal_restore.window_request[i] = request[i];
  }
  terminal_restore.window_request[i] = '\0';
}

void DisarmTerminalRestore() { terminal_restore.armed = 0; }

}  // namespace platform
