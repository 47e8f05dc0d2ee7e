/*
 * Hands out bytes from one buffer that Fill loads block by block, while derived classes do the
 * actual reading. HostFile reads a descriptor that it owns, following the descriptor's own offset
 * until MoveTo is first called and giving explicit positions from then on. The next byte lies at
 * start_ + pos_, and the next block at start_ + len_, so these fields must change together.
 */
#include "platform/sequential_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

class HostFile : public SequentialFile {
 public:
  HostFile(int fd, std::string host_path, std::size_t block)
      : SequentialFile(std::move(host_path), block), fd_(fd) {}

  std::size_t ReadBlock(uint8_t* into, std::size_t capacity) override {
    ssize_t n;
    // A read that a signal interrupts before it delivers anything is repeated, not reported as a
    // device error.
    do {
      n = read(fd_.get(), into, capacity);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw Failure(kDeviceIoError);
    if (!advised_ && static_cast<std::size_t>(n) == capacity) {
      // A file longer than one read is read on to its end: the kernel may read further ahead.
      // Only a hint, so its result does not matter; a short file is spared the system call.
      (void)posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
      advised_ = true;
    }
    return static_cast<std::size_t>(n);
  }

  uint64_t Size() override {
    struct stat st;
    if (fstat(fd_.get(), &st) != 0) throw FailureFromErrno(errno);
    return static_cast<uint64_t>(st.st_size);
  }

  std::size_t ReadAt(uint64_t position, char* into, std::size_t count) override {
    return ReadAllAt(fd_.get(), into, count, static_cast<int64_t>(position));
  }

 private:
  UniqueFd fd_;
  bool advised_ = false;
};

}  // namespace

SequentialFile::SequentialFile(std::string host_path, std::size_t block)
    : host_path_(std::move(host_path)),
      block_(block),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(block)) {}

SequentialFile::~SequentialFile() = default;

void SequentialFile::MoveTo(uint64_t position) {
  start_ = position;
  pos_ = 0;
  len_ = 0;
  // Lets reading resume after the end was reached, for example on a move from the end back to byte
  // 7.
  eof_ = false;
  // Stays set for good, because the descriptor's own offset no longer tells where the next block
  // begins.
  moved_ = true;
}

bool SequentialFile::Fill() {
  if (eof_) return false;
  if (check_.before != nullptr) check_.before(check_.context);
  // With a block of 64 bytes at start_ 64, the next begins at 128. Right after MoveTo len_ is 0,
  // so it is the position asked for.
  const uint64_t next = start_ + len_;
  std::size_t n;
  try {
    n = moved_ ? ReadAt(next, reinterpret_cast<char*>(buffer_.get()), block_)
               : ReadBlock(buffer_.get(), block_);
  } catch (Failure& failure) {
    failure.where = host_path_;
    throw;
  }
  // Changed only after the read succeeded, so a failure leaves position() as it was.
  start_ = next;
  pos_ = 0;
  len_ = n;
  // A short block is not the end; only an empty one is, and later calls then return without
  // reading.
  if (n == 0) eof_ = true;
  return n > 0;
}

std::unique_ptr<SequentialFile> HostSequentialFile(int fd, std::string host_path,
                                                   std::size_t block) {
  return std::make_unique<HostFile>(fd, std::move(host_path), block);
}

}  // namespace platform
