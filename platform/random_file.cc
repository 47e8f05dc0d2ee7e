/*
 * Serves byte positions counted from 1 out of an open descriptor, whose own offsets count from 0.
 * Each call names its position, so reads and writes need no seek between them, and failures leave
 * as Failure exceptions.
 */
#include "platform/random_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

class HostFile : public RandomFile {
 public:
  HostFile(int fd, std::string host_path) : RandomFile(std::move(host_path)), fd_(fd) {}

  std::string Read(int64_t position, std::size_t count) override {
    if (position < 1) throw Failure(kInputPastEnd);  // there is nothing before the first byte
    std::string out(count, '\0');
    // Position 1 is offset 0. A short count means the file ended first, and the partial bytes are
    // dropped.
    const std::size_t got = ReadAllAt(fd_.get(), out.data(), count, position - 1);
    if (got < count) throw Failure(kInputPastEnd);
    return out;
  }

  void Write(int64_t position, std::string_view bytes) override {
    if (position < 1) throw Failure(kInputPastEnd);
    std::size_t done = 0;
    while (done < bytes.size()) {
      // pwrite may take fewer bytes than asked: 10 bytes at position 5, cut after 4, go on at
      // offset 8.
      const ssize_t n = pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(position - 1) + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FailureFromErrno(errno);
      }
      done += static_cast<std::size_t>(n);
    }
  }

  int64_t Size() override {
    struct stat st;
    if (fstat(fd_.get(), &st) != 0) throw FailureFromErrno(errno);
    return st.st_size;
  }

 private:
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<RandomFile> HostRandomFile(int fd, std::string host_path) {
  return std::make_unique<HostFile>(fd, std::move(host_path));
}

}  // namespace platform
