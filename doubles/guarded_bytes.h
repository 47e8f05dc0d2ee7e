// For tests and fuzzers: a copy of some bytes that ends where a page begins that may not be
// read or written, so that a scan reading one byte past the end of what it was given stops the
// process there instead of reading on unnoticed.
#ifndef QUORBIX_DOUBLES_GUARDED_BYTES_H_
#define QUORBIX_DOUBLES_GUARDED_BYTES_H_

#include <cstddef>
#include <string_view>

namespace doubles {

class GuardedBytes {
 public:
  // Aborts with a message when the pages cannot be had (no test can go on without them).
  explicit GuardedBytes(std::string_view bytes);
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  ~GuardedBytes();

  // The copy: its last byte lies right before the guard page.
  std::string_view view() const { return std::string_view(data_, length_); }

 private:
  char* base_;
  std::size_t size_;  // of the mapping, the guard page included
  char* data_;
  std::size_t length_;
};

}  // namespace doubles

#endif  // QUORBIX_DOUBLES_GUARDED_BYTES_H_
