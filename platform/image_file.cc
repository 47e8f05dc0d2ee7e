/*
 * Reads an image through one descriptor held open for the object's life, with the size taken once
 * at opening as the bound for each read. Patching opens the path anew for writing and checks the
 * opened file, not the name, so the file checked is the file written.
 */
#include "platform/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace platform {

ImageFile::ImageFile(const std::string& host_path)
    : fd_(open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
  struct stat st;
  if (!fd_.valid() || fstat(fd_.get(), &st) != 0) throw FailureFromErrno(errno);
  status_ = StatusOf(st);
  links_ = st.st_nlink;
}

bool ImageFile::regular() const { return S_ISREG(status_.mode); }

std::string ImageFile::Read(std::uint64_t at, std::size_t count) const {
  std::string bytes;
  if (at >= size()) return bytes;
  // Subtracting cannot wrap after the test above, while at + count could: size 100, at 90, count
  // 20 reads 10.
  if (size() - at < count) count = static_cast<std::size_t>(size() - at);
  bytes.resize(count);
  bytes.resize(ReadAllAt(fd_.get(), bytes.data(), count, static_cast<int64_t>(at)));
  return bytes;
}

void PatchInPlace(const std::string& host_path, const FileId& id, std::uint64_t at,
                  std::string_view bytes) {
  UniqueFd fd(open(host_path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) throw FailureFromErrno(errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) throw FailureFromErrno(errno);
  // All three checks come before the first byte is written, so a refused file is left unchanged.
  if (!S_ISREG(st.st_mode) || !(IdOf(st) == id) || st.st_nlink != 1) {
    throw Failure(kPathFileAccessError);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd.get(), bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(at + done));
    // A short write is no error: done advances both the source and the file position.
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FailureFromErrno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd.get()) != 0) throw FailureFromErrno(errno);
  fd.Close();
}

}  // namespace platform
