#include "platform/sequential_file.h"

#include <fcntl.h>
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

bool SequentialFile::Fill() {
  if (eof_) return false;
  std::size_t n;
  try {
    n = ReadBlock(buffer_.get(), block_);
  } catch (Failure& failure) {
    failure.where = host_path_;
    throw;
  }
  pos_ = 0;
  len_ = n;
  if (n == 0) eof_ = true;
  return n > 0;
}

std::unique_ptr<SequentialFile> HostSequentialFile(int fd, std::string host_path,
                                                   std::size_t block) {
  return std::make_unique<HostFile>(fd, std::move(host_path), block);
}

}  // namespace platform
