/*
 * Gathers stream output in a fixed buffer and hands it to a descriptor with write. Short text
 * stops in the buffer; a full buffer, a flush or destruction sends it through Flush to WriteAll,
 * which records the first errno. Once that is set, nothing more is written.
 */
#include "platform/descriptor_output.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace platform {

int StandardOutputDescriptor() { return STDOUT_FILENO; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) {
  signal(SIGPIPE, SIG_IGN);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorOutput::~DescriptorOutput() { Flush(); }

bool DescriptorOutput::WriteAll(const char* data, std::size_t size) {
  while (size > 0 && error_ == 0) {
    const ssize_t written = write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
    } else {
      // write may take fewer bytes than asked, so the loop goes on with the rest.
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }
  return error_ == 0;
}

bool DescriptorOutput::Flush() {
  // Taken before setp, which moves pptr back to pbase but leaves the bytes in place for WriteAll.
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return WriteAll(buffer_.data(), pending);
}

bool DescriptorOutput::reader_gone() const { return error_ == EPIPE; }

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!Flush()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorOutput::xsputn(const char* s, std::streamsize n) {
  if (error_ != 0) return 0;
  const std::size_t size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(size));
    return n;
  }
  // The buffer goes first to keep the order: with 7 bytes pending, a block of 204800 follows them
  // straight from the caller's memory.
  if (!Flush() || !WriteAll(s, size)) return 0;
  return n;
}

int DescriptorOutput::sync() { return Flush() ? 0 : -1; }

int ReaderGoneStatus() { return 128 + SIGPIPE; }

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace platform
