#include "platform/append_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/errors.h"
#include "platform/sequential_file.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr std::size_t kEndMarkWindow = 128;  // an append looks for the end mark this far back
constexpr unsigned kDueCheckStride = 16;     // Write looks at the clock once in this many calls

int64_t MonotonicNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

class HostFile : public AppendFile {
 public:
  HostFile(int fd, std::string host_path) : AppendFile(std::move(host_path)), fd_(fd) {
    struct stat st;
    if (fstat(fd_.get(), &st) != 0) throw FailureFromErrno(errno);
    off_t start = st.st_size;
    if (st.st_size > 0) {
      const std::size_t window = std::min<off_t>(st.st_size, kEndMarkWindow);
      char tail[kEndMarkWindow];
      const off_t from = st.st_size - static_cast<off_t>(window);
      const std::size_t got = ReadAllAt(fd_.get(), tail, window, from);
      for (std::size_t i = 0; i < got; ++i) {
        if (static_cast<uint8_t>(tail[i]) == SequentialFile::kEndMark) {
          start = from + static_cast<off_t>(i);
          break;
        }
      }
      // Nothing may stay behind the new text: the bytes after the old end mark go.
      if (start < st.st_size && ftruncate(fd_.get(), start) != 0) throw FailureFromErrno(errno);
    }
    if (lseek(fd_.get(), start, SEEK_SET) < 0) throw FailureFromErrno(errno);
  }

  ~HostFile() override {
    if (!fd_.valid()) return;
    try {
      Flush();
    } catch (const Failure&) {
      // Nothing more can be done for the bytes here; the descriptor is closed all the same.
    }
  }

  void Write(std::string_view bytes) override {
    if (!fd_.valid()) throw Failure(kPathFileAccessError);  // closed already
    if (pending_.empty()) pending_since_ns_ = MonotonicNs();
    pending_ += bytes;
    if (pending_.size() >= kWriteBuffer) {
      Flush();
    } else if (++due_checks_ % kDueCheckStride == 0) {
      FlushIfDue();  // lines that trickle out without a key test between them
    }
  }

  void FlushIfDue() override {
    if (!pending_.empty() && MonotonicNs() - pending_since_ns_ >= kWriteDelayNs) Flush();
  }

  void Flush() override {
    if (!fd_.valid() || pending_.empty()) return;
    std::string bytes;
    bytes.swap(pending_);
    WriteAll(fd_.get(), bytes);
  }

  void Close(bool end_mark) override {
    if (!fd_.valid()) return;
    if (end_mark) Write(std::string_view("\x1a", 1));
    Flush();
    // A failed close may still have released the descriptor, so it is never closed twice.
    const int fd = fd_.Release();
    if (close(fd) != 0 && errno != EINTR) throw FailureFromErrno(errno);
  }

 private:
  std::string pending_;
  int64_t pending_since_ns_ = 0;  // monotonic time of the oldest pending byte
  unsigned due_checks_ = 0;
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<AppendFile> HostAppendFile(int fd, std::string host_path) {
  return std::make_unique<HostFile>(fd, std::move(host_path));
}

}  // namespace platform
