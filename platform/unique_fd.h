// A host file descriptor with one owner, and the loop that writes a whole buffer to one.
#ifndef QUORBIX_PLATFORM_UNIQUE_FD_H_
#define QUORBIX_PLATFORM_UNIQUE_FD_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();  // closes quietly, keeping errno
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor and throws the failure of a close that reports an error. The
  // descriptor is given up either way: a failed close may still have released it.
  void Close();

 private:
  int fd_ = -1;
};

// Writes every byte, going on after short writes and interruptions; a write error is thrown as
// its failure.
void WriteAll(int fd, std::string_view bytes);
// Reads up to count bytes at offset; fewer only at the end of the file. A read error throws 57.
std::size_t ReadAllAt(int fd, char* out, std::size_t count, int64_t offset);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_UNIQUE_FD_H_
