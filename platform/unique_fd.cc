/*
 * Closes owned descriptors and repeats short or interrupted transfers until the count is done;
 * errors leave as exceptions, except in the destructor.
 */
#include "platform/unique_fd.h"

#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace platform {

UniqueFd::~UniqueFd() {
  if (fd_ < 0) return;
  // close may change errno, which the code being left may still have to read.
  const int saved = errno;
  close(fd_);
  errno = saved;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // Closes the previous descriptor at the end of this block; without the self check it would
    // close the one fd_ still holds.
    UniqueFd old(fd_);
    fd_ = other.Release();
  }
  return *this;
}

void UniqueFd::Close() {
  // Given up before the close, so that the destructor cannot close the same number again after a
  // throw.
  const int fd = Release();
  if (fd >= 0 && close(fd) != 0) throw FailureFromErrno(errno);
}

void WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FailureFromErrno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

std::size_t ReadAllAt(int fd, char* out, std::size_t count, int64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    // After 100 of 300 bytes at offset 1000, the next call asks for 200 at 1100.
    ssize_t n = pread(fd, out + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Failure(kDeviceIoError);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace platform
