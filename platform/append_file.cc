#include "platform/append_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/errors.h"
#include "platform/sequential_file.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr std::size_t kEndMarkWindow = 128;  // an append looks for the end mark this far back
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kLineRoom = 4096;  // the buffer holds a full buffer and one more line

// The due check looks at the clock once in a stride of calls (writes and key tests alike). The
// stride doubles, up to kMaxClockStride, while the clock has not moved by kClockLookNs between
// two looks, and is back at 1 once it has: while lines pour out the clock is looked at seldom,
// while they trickle at every call.
constexpr int64_t kClockLookNs = 1'000'000;  // 1 ms
constexpr unsigned kMaxClockStride = 64;

// The coarse clock (a few milliseconds' resolution) is a fifth of the fine one's cost, and
// fine enough for a delay of 100 ms.
int64_t MonotonicNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

class HostFile final : public AppendFile {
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
    buffer_.resize(kWriteBuffer + kLineRoom);
  }

  ~HostFile() override {
    if (!fd_.valid()) return;
    try {
      Flush();
    } catch (const Failure&) {
      // Nothing more can be done for the bytes here; the descriptor is closed all the same.
    }
  }

  void Write(std::string_view bytes) override { Append(bytes, false); }
  void WriteLine(std::string_view text) override { Append(text, true); }

  void FlushIfDue() override {
    if (used_ == 0 || --calls_to_clock_ > 0) return;
    const int64_t now = MonotonicNs();
    clock_stride_ =
        now - last_look_ns_ < kClockLookNs ? std::min(clock_stride_ * 2, kMaxClockStride) : 1;
    calls_to_clock_ = clock_stride_;
    last_look_ns_ = now;
    if (now - pending_since_ns_ >= kWriteDelayNs) Flush();
  }

  void Flush() override {
    if (!fd_.valid() || used_ == 0) return;
    // The bytes are given up whether or not they could be written: a failed write is reported
    // once, and the destructor's flush does not try them again.
    const std::size_t used = used_;
    used_ = 0;
    WriteAll(fd_.get(), std::string_view(buffer_.data(), used));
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
  // The bytes and their line end go straight into the buffer, which keeps its size; a line
  // longer than the room left makes it larger.
  void Append(std::string_view bytes, bool line_end) {
    if (!fd_.valid()) throw Failure(kPathFileAccessError);  // closed already
    if (used_ == 0) pending_since_ns_ = MonotonicNs();
    const std::size_t size = bytes.size() + (line_end ? kLineEnd.size() : 0);
    if (buffer_.size() - used_ < size) buffer_.resize(used_ + size);
    char* at = buffer_.data() + used_;
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    if (line_end) std::memcpy(at + bytes.size(), kLineEnd.data(), kLineEnd.size());
    used_ += size;
    if (used_ >= kWriteBuffer) {
      Flush();
    } else {
      FlushIfDue();  // lines that trickle out without a key test between them
    }
  }

  std::vector<char> buffer_;  // the bytes not yet written are its first used_
  std::size_t used_ = 0;
  int64_t pending_since_ns_ = 0;  // monotonic time of the oldest pending byte
  int64_t last_look_ns_ = 0;      // the due check's last look at the clock
  unsigned clock_stride_ = 1;
  unsigned calls_to_clock_ = 1;   // due checks left until the next look
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<AppendFile> HostAppendFile(int fd, std::string host_path) {
  return std::make_unique<HostFile>(fd, std::move(host_path));
}

}  // namespace platform
