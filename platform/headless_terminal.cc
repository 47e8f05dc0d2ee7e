#include "platform/headless_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <poll.h>
#include <unistd.h>

#include "base/cp437.h"
#include "base/screen_model.h"
#include "platform/errors.h"
#include "platform/signals.h"
#include "platform/transliteration.h"

namespace platform {
namespace {

constexpr uint8_t kLf = 10;
constexpr uint8_t kCr = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDel = 127;
constexpr uint8_t kEsc = 27;

Key KeyOfKind(Key::Kind kind) {
  Key key;
  key.kind = kind;
  return key;
}

Key CharKey(uint8_t ch) {
  Key key;
  key.ch = ch;
  return key;
}

}  // namespace

char AttrLetter(uint8_t attr) {
  switch (attr) {
    case base::kAttrNormal: return '.';
    case base::kAttrInverse: return 'R';
    case base::kAttrBlinkInverse: return 'B';
    case base::kAttrBlinkNormal: return 'b';
    default: return '?';
  }
}

std::string HeadlessScreenDump(const base::ScreenModel& screen, bool show_attrs) {
  std::string out;
  for (int row = 1; row <= base::kRows; ++row) {
    // Without the blanks at its end (byte 0 shows as a blank too), turned into UTF-8.
    std::string text = screen.RowText(row);
    text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
    out += base::Cp437ToUtf8(text);
    out += '\n';
  }
  if (show_attrs) {
    for (int row = 1; row <= base::kRows; ++row) {
      for (int col = 1; col <= base::kCols; ++col) out += AttrLetter(screen.At(row, col).attr);
      out += '\n';
    }
  }
  out += "\f\n";
  return out;
}

HeadlessTerminal::HeadlessTerminal(int input_fd, int output_fd, bool show_attrs)
    : input_fd_(input_fd), output_fd_(output_fd), show_attrs_(show_attrs) {}

void HeadlessTerminal::WaitBegins(const base::ScreenModel& screen) {
  WriteAll(HeadlessScreenDump(screen, show_attrs_));
}

void HeadlessTerminal::WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(output_fd_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;  // a whole screen or none: the signal is seen at the next key
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd writable = {output_fd_, POLLOUT, 0};
      poll(&writable, 1, -1);  // an output left non-blocking by whoever opened it
    } else {
      throw ScreenOutputLost{n < 0 ? errno : EIO};
    }
  }
}

void HeadlessTerminal::Final(const base::ScreenModel& screen) {
  try {
    WaitBegins(screen);
  } catch (const ScreenOutputLost&) {
    // The program is already ending with its failure reported on standard error.
  }
}

std::optional<uint8_t> HeadlessTerminal::NextByte() {
  if (!pending_.empty()) {
    const uint8_t b = static_cast<uint8_t>(pending_.front());
    pending_.erase(0, 1);
    return b;
  }
  while (buffer_pos_ == buffer_len_) {
    if (at_end_) return std::nullopt;
    ThrowIfInterrupted();
    const ssize_t n = read(input_fd_, buffer_, sizeof buffer_);
    if (n > 0) {
      buffer_pos_ = 0;
      buffer_len_ = static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      ThrowIfInterrupted();  // any other signal (a resize, a child) only repeats the read
    } else {
      at_end_ = true;  // end of input, or an input that cannot be read any further
    }
  }
  return buffer_[buffer_pos_++];
}

Key HeadlessTerminal::ReadKey(const base::ScreenModel&) {
  for (;;) {
    ThrowIfInterrupted();
    if (!typed_ahead_.empty()) {
      const uint8_t ch = static_cast<uint8_t>(typed_ahead_.front());
      typed_ahead_.erase(0, 1);
      return CharKey(ch);
    }
    const std::optional<uint8_t> next = NextByte();
    if (!next) throw EndOfInput{};
    const uint8_t b = *next;
    const bool after_cr = after_cr_;
    after_cr_ = false;
    if (b == kLf) {
      if (after_cr) continue;  // CR LF is one Enter
      return KeyOfKind(Key::Kind::kEnter);
    }
    if (b == kCr) {
      after_cr_ = true;
      return KeyOfKind(Key::Kind::kEnter);
    }
    if (b == kBackspace || b == kDel) return KeyOfKind(Key::Kind::kBackspace);
    if (b == kEsc) return KeyOfKind(Key::Kind::kEscape);
    if (b < 0x80) return CharKey(b);

    // A UTF-8 lead byte and its continuation bytes, or a code page 437 byte by itself.
    std::string sequence(1, static_cast<char>(b));
    while (sequence.size() < base::Utf8Length(b)) {
      const std::optional<uint8_t> c = NextByte();
      if (!c) break;
      sequence += static_cast<char>(*c);
      if ((*c & 0xC0) != 0x80) break;
    }
    std::size_t length = 0;
    const std::optional<char32_t> code_point = base::DecodeUtf8(sequence, &length);
    if (!code_point) {
      pending_.insert(0, sequence.substr(1));
      return CharKey(b);
    }
    if (std::optional<std::string> bytes = CharacterInCp437(*code_point)) {
      typed_ahead_ = bytes->substr(1);
      return CharKey(static_cast<uint8_t>((*bytes)[0]));
    }
    // A character that stands for nothing in the code page is no key at all.
  }
}

std::optional<Key> HeadlessTerminal::PollKey(const base::ScreenModel&) {
  ThrowIfInterrupted();
  return std::nullopt;
}

std::unique_ptr<Terminal> OpenHeadlessTerminal() {
  InstallTerminationHandlers();
  const char* attrs = std::getenv("QUORBIX_HEADLESS_ATTRS");
  const bool show_attrs = attrs != nullptr && std::strcmp(attrs, "1") == 0;
  return std::make_unique<HeadlessTerminal>(STDIN_FILENO, STDOUT_FILENO, show_attrs);
}

}  // namespace platform
