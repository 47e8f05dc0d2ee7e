// A text file opened for appending (the output file).
#ifndef QUORBIX_PLATFORM_APPEND_FILE_H_
#define QUORBIX_PLATFORM_APPEND_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Writing starts over the first byte 26 among the file's last 128 bytes (the end mark of its
// last close), else at its end. Written bytes collect in memory up to kWriteBuffer bytes and
// reach the file then, at Flush and at Close, and once they have waited kWriteDelayNs at a
// later Write or FlushIfDue.
class AppendFile {
 public:
  // The lines of a long scan reach the file in few system calls.
  static constexpr std::size_t kWriteBuffer = 64 * 1024;
  static constexpr int64_t kWriteDelayNs = 100'000'000;  // 100 ms
  // The host file flushes what it can and closes, without an end mark, if Close was not called.
  virtual ~AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  virtual void Write(std::string_view bytes) = 0;
  // text and CR LF, as one write.
  virtual void WriteLine(std::string_view text) = 0;
  virtual void Flush() = 0;
  // Flushes when the oldest byte not yet written has waited kWriteDelayNs. The clock is looked
  // at on every call while calls come slowly, and once in up to 64 calls while they pour in.
  virtual void FlushIfDue() = 0;
  // Writes one byte 26 when end_mark is set, flushes and closes.
  virtual void Close(bool end_mark) = 0;
  const std::string& host_path() const { return host_path_; }

 protected:
  explicit AppendFile(std::string host_path) : host_path_(std::move(host_path)) {}

 private:
  std::string host_path_;
};

// The host file open on fd (read and write, locked by the caller), which the file then owns;
// positioned for appending.
std::unique_ptr<AppendFile> HostAppendFile(int fd, std::string host_path);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_APPEND_FILE_H_
