// The terminal when standard input is not a terminal (tests, benchmarks, scripts). Keys are
// the bytes of the input: LF, CR LF or CR is Enter, 8 and 127 Backspace, 27 Esc; a valid UTF-8
// sequence is a character, typed as the code page 437 bytes it stands as
// (platform::CharacterInCp437: Ú as ú, Œ as the two keys O and E; ignored when there are none),
// any other byte from 0x80 up is taken as a code page 437 byte itself. The key test never finds a
// key waiting: typed-ahead input is for the prompts only.
//
// Each keyboard wait first writes the screen: 25 lines, each row in UTF-8 without its trailing
// blanks, then a line holding only a form feed. With attributes shown (QUORBIX_HEADLESS_ATTRS=1
// for the program) 25 lines of one letter per cell come before the form feed line:
// '.' = 7, 'R' = 112, 'B' = 240, 'b' = 135, '?' = any other attribute.
#ifndef QUORBIX_PLATFORM_HEADLESS_TERMINAL_H_
#define QUORBIX_PLATFORM_HEADLESS_TERMINAL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/terminal.h"

namespace platform {

class HeadlessTerminal : public Terminal {
 public:
  // Reads keys from input_fd and writes screens to output_fd; neither is closed here.
  HeadlessTerminal(int input_fd, int output_fd, bool show_attrs);
  HeadlessTerminal(const HeadlessTerminal&) = delete;
  HeadlessTerminal& operator=(const HeadlessTerminal&) = delete;

  // Throws ScreenOutputLost when the screen cannot be written.
  void WaitBegins(const base::ScreenModel& screen) override;
  // Writes the screen like WaitBegins; a failed write is not reported again.
  void Final(const base::ScreenModel& screen) override;
  // Throws EndOfInput when the input has run out, Interrupted after SIGINT, SIGTERM or SIGHUP.
  Key ReadKey(const base::ScreenModel& screen) override;
  // Always nullopt; throws Interrupted like ReadKey.
  std::optional<Key> PollKey(const base::ScreenModel& screen) override;
  // No key is ever found during a scan; only a terminating signal is looked for.
  int KeyTestStride() const override { return 64; }
  void Beep() override {}

 private:
  std::optional<uint8_t> NextByte();  // nullopt at the end of the input
  void WriteAll(const std::string& text);

  int input_fd_;
  int output_fd_;
  bool show_attrs_;
  unsigned char buffer_[4096];
  std::size_t buffer_pos_ = 0;
  std::size_t buffer_len_ = 0;
  std::string pending_;  // bytes of an invalid UTF-8 sequence, taken again one by one
  std::string typed_ahead_;  // the keys still to come of a character that stands as several
  bool after_cr_ = false;               // an LF right after a CR belongs to the same Enter
  bool at_end_ = false;
};

// Standard input and output, with attributes when QUORBIX_HEADLESS_ATTRS=1.
std::unique_ptr<Terminal> OpenHeadlessTerminal();

// The screen as one wait writes it.
std::string HeadlessScreenDump(const base::ScreenModel& screen, bool show_attrs);
char AttrLetter(uint8_t attr);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_HEADLESS_TERMINAL_H_
