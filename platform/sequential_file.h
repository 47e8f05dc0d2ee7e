// A file read forwards in large blocks (the data channel).
#ifndef QUORBIX_PLATFORM_SEQUENTIAL_FILE_H_
#define QUORBIX_PLATFORM_SEQUENTIAL_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Each read from the disk fetches up to kBufferSize bytes, so a scan costs few system calls.
// The bytes are copied by read() into the buffer, not mapped: a mapped file that shrinks or
// fails under the reader ends the process with SIGBUS instead of a failure, and a map as large
// as the file would make the memory grow with the database.
// The size of the buffer is never visible: every result and prompt is the same whatever it is.
// The buffer is kept here; where the blocks come from is ReadBlock's business.
class SequentialFile {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr uint8_t kEndMark = 26;  // Ctrl-Z ends a text file
  virtual ~SequentialFile();
  SequentialFile(const SequentialFile&) = delete;
  SequentialFile& operator=(const SequentialFile&) = delete;

  // The next byte, or -1 at the physical end.
  int Peek() { return pos_ < len_ || Fill() ? buffer_[pos_] : -1; }
  // Takes the next byte, or -1 at the physical end.
  int Get() { return pos_ < len_ || Fill() ? buffer_[pos_++] : -1; }
  // No byte left, or the next byte is the end mark.
  bool AtEnd() {
    const int next = Peek();
    return next < 0 || next == kEndMark;
  }
  // The bytes read ahead and not yet taken; empty only at the physical end. Skip takes n of
  // them (n no more than the size of the last Buffered view).
  std::string_view Buffered() {
    if (pos_ == len_) Fill();
    return std::string_view(reinterpret_cast<const char*>(buffer_.get()) + pos_, len_ - pos_);
  }
  void Skip(std::size_t n) { pos_ += n; }
  const std::string& host_path() const { return host_path_; }

  // Where the next byte taken lies, counted from the file's first byte (0).
  uint64_t position() const { return start_ + pos_; }
  // Goes on from position: the bytes read ahead are dropped, and the next are read from there.
  void MoveTo(uint64_t position);
  // The file's size in bytes, as it is now.
  virtual uint64_t Size() = 0;
  // Up to count bytes from position, past the buffer and leaving it as it is; fewer only at the
  // end of the file. A read error throws its failure.
  virtual std::size_t ReadAt(uint64_t position, char* into, std::size_t count) = 0;
  // A check made before each read from the disk, so that a reader inside a record or a field of
  // any length still makes it every kBufferSize bytes (a scan's abort check). It may throw; the
  // bytes read ahead are then all taken and nothing more is read.
  struct ReadCheck {
    void (*before)(void* context) = nullptr;
    void* context = nullptr;
  };
  void SetReadCheck(ReadCheck check) { check_ = check; }

  // The next bytes of the file, at most capacity of them, past the buffer; 0 at the end. A read
  // error throws its failure.
  virtual std::size_t ReadBlock(uint8_t* into, std::size_t capacity) = 0;

 protected:
  // block: the bytes of one read; tests make it small to put block boundaries anywhere.
  SequentialFile(std::string host_path, std::size_t block);

 private:
  bool Fill();
  std::string host_path_;
  std::size_t block_;
  std::unique_ptr<uint8_t[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  uint64_t start_ = 0;  // where the buffer's first byte lies in the file
  bool eof_ = false;
  bool moved_ = false;  // MoveTo was called: the blocks are read at their positions
  ReadCheck check_;
};

// The host file open on fd, which the file then owns.
std::unique_ptr<SequentialFile> HostSequentialFile(int fd, std::string host_path,
                                                   std::size_t block);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_SEQUENTIAL_FILE_H_
