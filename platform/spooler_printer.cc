#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/printer.h"

extern char** environ;

namespace platform {
namespace {


// lp's own messages ("lp: Error - No default destination.") go here, never to the screen.
std::string LogPath() {
  const char* dir = std::getenv("TMPDIR");
  std::string base = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  return base + "/quorbix-lp.log";
}

// One job is one run of "lp -s" reading the job's bytes from a pipe.
class SpoolerPrinter : public Printer {
 public:
  // A write into the pipe of a spooler that has gone must come back as EPIPE, not end the
  // program; the spooler itself gets the default action back when it starts.
  SpoolerPrinter() { signal(SIGPIPE, SIG_IGN); }
  ~SpoolerPrinter() override {
    try {
      EndJob();
    } catch (const Failure&) {
      // too late to report: the program is ending
    }
  }

  void Write(std::string_view bytes) override {
    if (pid_ < 0) StartJob();
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(pipe_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        Abandon();
        throw Failure(kDeviceFault);
      }
      done += static_cast<std::size_t>(n);
    }
  }

  void EndJob() override {
    if (pid_ < 0) return;
    close(pipe_);
    pipe_ = -1;
    int status = Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Failure(kDeviceFault);
  }

 private:
  void StartJob() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw FailureFromErrno(errno);
    int log = open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (log < 0) log = open("/dev/null", O_WRONLY | O_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    if (log >= 0) {
      posix_spawn_file_actions_adddup2(&actions, log, 1);
      posix_spawn_file_actions_adddup2(&actions, log, 2);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    char lp[] = "lp";
    char silent[] = "-s";  // no "request id is ..." line
    char* argv[] = {lp, silent, nullptr};
    pid_t pid = -1;
    int err = posix_spawnp(&pid, "lp", &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (log >= 0) close(log);
    if (err != 0) {
      close(fds[1]);
      Failure failure(kDeviceUnavailable);
      failure.where = std::string("cannot start lp: ") + std::strerror(err);
      throw failure;
    }
    pid_ = pid;
    pipe_ = fds[1];
  }

  // Waits for the spooler of the current job; the job is over afterwards in any case.
  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) {
        status = 0;
        break;
      }
    }
    pid_ = -1;
    return status;
  }

  // A job the spooler refused: no zombie and no open pipe stay behind.
  void Abandon() {
    close(pipe_);
    pipe_ = -1;
    Wait();
  }

  pid_t pid_ = -1;
  int pipe_ = -1;
};

}  // namespace

std::unique_ptr<Printer> MakeSpoolerPrinter() { return std::make_unique<SpoolerPrinter>(); }

}  // namespace platform
