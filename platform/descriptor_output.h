// Standard output for a command-line tool: a stream buffer over a file descriptor that keeps
// the error of the first write that failed, so that the tool can report it by its cause (a full
// disk) or end quietly when the reader has gone away (a closed pipe).
#ifndef QUORBIX_PLATFORM_DESCRIPTOR_OUTPUT_H_
#define QUORBIX_PLATFORM_DESCRIPTOR_OUTPUT_H_

#include <array>
#include <streambuf>
#include <string>

namespace platform {

// The process's standard output, as the descriptor DescriptorOutput takes.
int StandardOutputDescriptor();
// Whether standard error is a terminal: progress lines are drawn only for a person watching.
bool StandardErrorIsTerminal();

class DescriptorOutput : public std::streambuf {
 public:
  // Writes go to fd, which stays open. SIGPIPE is ignored from here on, so that a write into a
  // pipe without a reader fails with EPIPE instead of ending the process unreported.
  explicit DescriptorOutput(int fd);
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;
  ~DescriptorOutput() override;

  // Writes out what is buffered. False once any write has failed; later writes are dropped.
  bool Flush();
  // The errno of the first write that failed; 0 while none has.
  int error() const { return error_; }
  // A reader that went away (EPIPE), which a filter takes as its cue to end quietly.
  bool reader_gone() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool WriteAll(const char* data, std::size_t size);

  int fd_;
  int error_ = 0;
  std::array<char, 64 * 1024> buffer_{};
};

// The exit status of a filter whose reader went away: 128 + SIGPIPE, as the signal would end it.
int ReaderGoneStatus();

// The host's text of an errno value ("No space left on device").
std::string ErrorText(int error);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_DESCRIPTOR_OUTPUT_H_
