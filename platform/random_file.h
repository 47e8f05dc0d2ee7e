// A file read (and optionally written) at byte positions, counted from 1 (the help channel).
#ifndef QUORBIX_PLATFORM_RANDOM_FILE_H_
#define QUORBIX_PLATFORM_RANDOM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class RandomFile {
 public:
  virtual ~RandomFile() = default;
  RandomFile(const RandomFile&) = delete;
  RandomFile& operator=(const RandomFile&) = delete;
  // Exactly count bytes from position; a file that ends first throws Failure(62).
  virtual std::string Read(int64_t position, std::size_t count) = 0;
  virtual void Write(int64_t position, std::string_view bytes) = 0;
  virtual int64_t Size() = 0;
  const std::string& host_path() const { return host_path_; }

 protected:
  explicit RandomFile(std::string host_path) : host_path_(std::move(host_path)) {}

 private:
  std::string host_path_;
};

// The host file open on fd, which the file then owns.
std::unique_ptr<RandomFile> HostRandomFile(int fd, std::string host_path);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_RANDOM_FILE_H_
