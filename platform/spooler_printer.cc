#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <optional>
#include <string_view>

#include "base/cp437.h"
#include "platform/errors.h"
#include "platform/printer.h"
#include "platform/signals.h"

extern char** environ;

namespace platform {
namespace {

constexpr int kWaitSliceMs = 100;           // a wait looks at the signal flag this often
constexpr std::size_t kMessageKept = 4096;  // of the spooler's standard error, the last bytes
constexpr std::size_t kDetailLength = 160;  // the longest message kept in the fatal report
constexpr char kWhereLpComesFrom[] = " (lp is in the package cups-client)";

using Clock = std::chrono::steady_clock;

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// The last non-empty line of text, cut to kDetailLength, as code page 437 bytes: the spooler
// writes UTF-8; characters the code page lacks, broken sequences and control bytes are dropped.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  const std::size_t newline = text.rfind('\n', end);
  std::size_t i = newline == std::string::npos ? 0 : newline + 1;
  std::string out;
  while (i <= end && out.size() < kDetailLength) {
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    const int extra = lead < 0x80 ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    if (extra < 0) continue;
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 0; k < extra && valid; ++k) {
      const unsigned char next = i <= end ? static_cast<unsigned char>(text[i]) : 0;
      valid = (next & 0xC0) == 0x80;
      if (valid) code = (code << 6) | (next & 0x3F), ++i;
    }
    if (!valid || code < 0x20 || code == 0x7F) continue;
    if (const std::optional<uint8_t> ch = base::UnicodeToCp437(code)) out += static_cast<char>(*ch);
  }
  return out;
}

// One job is one run of "lp -s" reading the job's bytes from a pipe.
class SpoolerPrinter : public Printer {
 public:
  // A write into the pipe of a spooler that has gone must come back as EPIPE, not end the
  // program. The program's own signal handling lets such a SIGPIPE pass (platform/signals.h);
  // where none is installed, the signal is ignored.
  SpoolerPrinter(std::chrono::milliseconds timeout, PrintCharset charset)
      : timeout_(timeout), charset_(charset) {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      signal(SIGPIPE, SIG_IGN);
    }
  }
  ~SpoolerPrinter() override {
    try {
      EndJob();
    } catch (...) {
      Cancel();  // too late to report: the program is ending
    }
  }

  void Write(std::string_view text) override {
    if (pid_ < 0) StartJob();
    const std::string job_bytes = PrintedBytes(text, charset_);
    const std::string_view bytes = job_bytes;
    std::size_t done = 0;
    Clock::time_point deadline = Clock::now() + timeout_;
    while (done < bytes.size()) {
      const ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        deadline = Clock::now() + timeout_;  // the spooler takes bytes: it is alive
        continue;
      }
      if (n < 0 && errno == EPIPE) {  // the spooler closed its input or died: its last words
        CloseFd(&input_);
        if (!Finish()) throw Refused(kDeviceTimeout);
        throw Refused(kDeviceFault);
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        Cancel();
        throw Refused(kDeviceFault);
      }
      if (!WaitForSpooler(POLLOUT, deadline)) {
        Cancel();
        throw Refused(kDeviceTimeout);
      }
    }
  }

  void EndJob() override {
    if (pid_ < 0) return;
    CloseFd(&input_);
    if (!Finish()) throw Refused(kDeviceTimeout);
    const int status = status_;
    Forget();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Refused(kDeviceFault);
  }

 private:
  void StartJob() {
    int input[2];
    int errors[2];
    if (pipe2(input, O_CLOEXEC) != 0) throw FailureFromErrno(errno);
    if (pipe2(errors, O_CLOEXEC) != 0) {
      const int err = errno;
      close(input[0]);
      close(input[1]);
      throw FailureFromErrno(err);
    }
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    if (null >= 0) posix_spawn_file_actions_adddup2(&actions, null, 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;  // whatever this program ignores or catches, the spooler starts plain
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char lp[] = "lp";
    char silent[] = "-s";  // no "request id is ..." line
    char* argv[] = {lp, silent, nullptr};
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, "lp", &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(errors[1]);
    if (null >= 0) close(null);
    if (err != 0) {
      close(input[1]);
      close(errors[0]);
      Failure failure(kDeviceUnavailable);
      failure.where = std::string("cannot start lp: ") + std::strerror(err);
      if (err == ENOENT) failure.where += kWhereLpComesFrom;
      throw failure;
    }
    pid_ = pid;
    input_ = input[1];
    errors_ = errors[0];
    messages_.clear();
    // This program's ends of the pipes never block: a spooler that stops reading, or takes its
    // time to write, is waited for in slices, so that a signal or the timeout ends the wait.
    // The spooler's ends stay blocking, so that it loses nothing it writes.
    fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
    fcntl(errors_, F_SETFL, fcntl(errors_, F_GETFL) | O_NONBLOCK);
    process_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));  // -1 on an older kernel
  }

  // Waits one slice for the input to take bytes (events POLLOUT) or for the spooler to end
  // (events 0), reading what it writes on its standard error meanwhile. False once the
  // deadline has passed; a terminating signal cancels the job when its input is still open
  // and throws Interrupted.
  bool WaitForSpooler(short events, Clock::time_point deadline) {
    try {
      ThrowIfInterrupted();
    } catch (const Interrupted&) {
      if (input_ >= 0) {
        Cancel();
      } else {
        Forget();  // every byte was sent: the spooler finishes the job by itself
      }
      throw;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    struct pollfd fds[3];
    nfds_t count = 0;
    if (events != 0) fds[count++] = {input_, events, 0};
    if (errors_ >= 0) fds[count++] = {errors_, POLLIN, 0};
    // Without a process descriptor the end of the spooler is looked for every 10 ms.
    if (process_ >= 0 && events == 0) fds[count++] = {process_, POLLIN, 0};
    int slice = static_cast<int>(std::min<long long>(left.count() + 1, kWaitSliceMs));
    if (process_ < 0 && events == 0) slice = std::min(slice, 10);
    poll(fds, count, slice);
    DrainMessages();
    return true;
  }

  void DrainMessages() {
    if (errors_ < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(errors_, buffer, sizeof buffer);
      if (n > 0) {
        messages_.append(buffer, static_cast<std::size_t>(n));
        if (messages_.size() > 2 * kMessageKept) messages_.erase(0, messages_.size() - kMessageKept);
        continue;
      }
      if (n == 0) CloseFd(&errors_);  // the spooler (and whatever it started) is done with it
      if (n < 0 && errno == EINTR) continue;
      return;
    }
  }

  // Waits for the spooler to end, its input closed; false when it took longer than the
  // timeout and was killed.
  bool Finish() {
    const Clock::time_point deadline = Clock::now() + timeout_;
    while (!Exited()) {
      if (!WaitForSpooler(0, deadline)) {
        Reap(/*kill_first=*/true);
        return false;
      }
    }
    return true;
  }

  // True once the spooler has ended; its status is kept.
  bool Exited() {
    if (reaped_) return true;
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
      reaped_ = true;
      DrainMessages();
    }
    return reaped_;
  }

  // Waits for the spooler to end, after killing it when asked.
  void Reap(bool kill_first) {
    if (pid_ < 0) return;
    if (kill_first && !Exited()) kill(pid_, SIGKILL);
    while (!reaped_) {
      const pid_t r = waitpid(pid_, &status_, 0);
      if (r == pid_ || (r < 0 && errno != EINTR)) reaped_ = true;
    }
    DrainMessages();
  }

  // A job the spooler must not print (half fed, or given up): killed, and nothing stays behind.
  void Cancel() {
    CloseFd(&input_);
    Reap(/*kill_first=*/true);
    Forget();
  }

  // The job is over for this program; a spooler still running finishes on its own.
  void Forget() {
    CloseFd(&input_);
    CloseFd(&errors_);
    CloseFd(&process_);
    pid_ = -1;
    reaped_ = false;
  }

  Failure Refused(int code) {
    DrainMessages();
    Failure failure(code);
    failure.where = LastLine(messages_);
    Forget();
    return failure;
  }

  std::chrono::milliseconds timeout_;
  PrintCharset charset_;
  pid_t pid_ = -1;
  int input_ = -1;    // the job's bytes go here
  int errors_ = -1;   // the spooler's standard error
  int process_ = -1;  // a descriptor of the spooler process, for waiting on its end
  bool reaped_ = false;
  int status_ = 0;
  std::string messages_;
};

}  // namespace

PrintCharset PrintCharsetOf(const char* value) {
  return value != nullptr && strcasecmp(value, "cp437") == 0 ? PrintCharset::kCp437
                                                              : PrintCharset::kUtf8;
}

PrintCharset PrintCharsetOfEnvironment() {
  return PrintCharsetOf(std::getenv("QUORBIX_PRINT_CHARSET"));
}

std::string PrintedBytes(std::string_view bytes, PrintCharset charset) {
  if (charset == PrintCharset::kCp437) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  std::size_t run = 0;  // the start of the bytes not yet converted
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // The controls that lay out a page reach the printer as they are.
    if (c == '\r' || c == '\n' || c == '\f' || c == '\t') {
      out += base::Cp437ToUtf8(bytes.substr(run, i - run));
      out += c;
      run = i + 1;
    }
  }
  out += base::Cp437ToUtf8(bytes.substr(run));
  return out;
}

std::unique_ptr<Printer> MakeSpoolerPrinter(std::chrono::milliseconds timeout,
                                            PrintCharset charset) {
  return std::make_unique<SpoolerPrinter>(timeout, charset);
}

}  // namespace platform
