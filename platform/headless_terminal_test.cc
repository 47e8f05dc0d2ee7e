/*
 * Runs HeadlessTerminal on real descriptors, mostly pipes: key tests put bytes in a pipe and
 * compare the keys ReadKey makes of them, screen tests read back what WaitBegins wrote. KeysOf and
 * WaitOutput build a new terminal for each call, so no half-decoded state passes from one case to
 * the next. The signal tests run in a child process, where the exception that ends the reading
 * becomes an exit status for the parent to check.
 */
#include "platform/headless_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/screen_model.h"
#include "platform/errors.h"
#include "platform/signals.h"

namespace platform {
namespace {

// A pipe holding `bytes`, its write end closed: the input of one run.
struct InputPipe {
  explicit InputPipe(const std::string& bytes) {
    EXPECT_EQ(0, pipe(fds));
    // Nobody reads yet, so the bytes must fit in the pipe or this write blocks for good.
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fds[1], bytes.data(), bytes.size()));
    // With no writer left, a read after the last byte returns 0, which the terminal turns into
    // EndOfInput.
    close(fds[1]);
  }
  ~InputPipe() { close(fds[0]); }
  int fds[2];
};

// Characters are given by number, so a control byte or one from 0x80 up stays readable in a
// failure: 'a' is "c97".
std::string Describe(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kChar: return "c" + std::to_string(key.ch);
    case Key::Kind::kEnter: return "Enter";
    case Key::Kind::kBackspace: return "BS";
    case Key::Kind::kEscape: return "Esc";
    default: return "other";
  }
}

// Every key of the input, until the end of the input.
std::vector<std::string> KeysOf(const std::string& bytes) {
  InputPipe input(bytes);
  HeadlessTerminal terminal(input.fds[0], STDOUT_FILENO, false);
  base::ScreenModel screen;
  std::vector<std::string> keys;
  try {
    // Only the exception leaves this loop; anything but EndOfInput passes through and fails the
    // test.
    for (;;) keys.push_back(Describe(terminal.ReadKey(screen)));
  } catch (const EndOfInput&) {
  }
  return keys;
}

struct DecodeCase {
  const char* name;
  // A std::string, not a char pointer, because one case holds a zero byte.
  std::string bytes;
  std::vector<std::string> keys;
};

// In the broken sequence E2 95 5A, the Z ends the collecting and decoding fails: E2 comes back as
// key 226, the other two bytes wait in pending_ and follow as 149 and 90. C5 92 decodes to one
// character that stands as two bytes: 79 is returned at once and 69 waits in typed_ahead_.
const DecodeCase kDecodeCases[] = {
    {"ASCII", "aZ ", {"c97", "c90", "c32"}},
    {"LF, CR LF and CR are each one Enter", "a\nb\r\nc\rd", {"c97", "Enter", "c98", "Enter", "c99", "Enter", "c100"}},
    {"CR CR is two Enters", "\r\r\n", {"Enter", "Enter"}},
    {"LF LF is two Enters", "\n\n", {"Enter", "Enter"}},
    {"8 and 127 are Backspace", "\b\x7f", {"BS", "BS"}},
    {"27 is Esc", "\x1b[A", {"Esc", "c91", "c65"}},
    {"other control bytes reach the prompt as bytes", std::string("\x01\x00\t", 3), {"c1", "c0", "c9"}},
    {"UTF-8 for a code page 437 glyph", "\xC3\xBC\xE2\x95\x94\xE2\x96\x88\xC2\xA0", {"c129", "c201", "c219", "c255"}},
    {"UTF-8 for a glyph of a control byte", "\xE2\x98\xBA\xE2\x86\x92", {"c1", "c26"}},
    {"UTF-8 that stands for nothing in code page 437 is ignored", "a\xE4\xB8\xAD\xF0\x9F\x98\x80" "b", {"c97", "c98"}},
    {"a letter lacking in its case is typed in the other", "\xC3\x9A\xC3\x88", {"c163", "c138"}},
    {"one lacking in both cases as its nearest letters", "\xC3\x98\xC5\x92" "b", {"c79", "c79", "c69", "c98"}},
    {"a lone code page 437 byte", "\x81\xDB", {"c129", "c219"}},
    {"a lead byte before a non-continuation byte", "\xC3" "A", {"c195", "c65"}},
    {"a broken three-byte sequence", "\xE2\x95Z", {"c226", "c149", "c90"}},
    {"a lead byte at the end of the input", "a\xE2", {"c97", "c226"}},
    {"an overlong form is taken byte by byte", "\xC0\xAF", {"c192", "c175"}},
    {"a surrogate is taken byte by byte", "\xED\xA0\x80", {"c237", "c160", "c128"}},
};

TEST(HeadlessTerminalTest, KeysFromInputBytes) {
  for (const DecodeCase& c : kDecodeCases) EXPECT_EQ(c.keys, KeysOf(c.bytes)) << c.name;
}

TEST(HeadlessTerminalTest, LongInputAcrossReads) {
  // More than one read's worth, with a CR LF and a UTF-8 sequence on the boundaries.
  std::string bytes(4095, 'x');
  // The CR is byte 4096, the last of a full buffer, and the LF opens the next one, so after_cr_
  // has to outlive the refill.
  bytes += "\r\n";
  bytes += std::string(4094, 'y');
  // The second buffer holds the LF, 4094 y and E2; the two continuation bytes come only with the
  // third read.
  bytes += "\xE2\x96\x88";
  const std::vector<std::string> keys = KeysOf(bytes);
  ASSERT_EQ(4095u + 1 + 4094 + 1, keys.size());
  EXPECT_EQ("Enter", keys[4095]);
  // Index 4094 is the last x, just before the Enter at 4095; the y keys start at 4096.
  EXPECT_EQ("c120", keys[4096 - 2]);
  EXPECT_EQ("c121", keys[4096]);
  EXPECT_EQ("c219", keys.back());
}

TEST(HeadlessTerminalTest, EndOfInputEveryTimeAfterTheEnd) {
  InputPipe input("a");
  HeadlessTerminal terminal(input.fds[0], STDOUT_FILENO, false);
  base::ScreenModel screen;
  EXPECT_EQ(Key::Kind::kChar, terminal.ReadKey(screen).kind);
  EXPECT_THROW(terminal.ReadKey(screen), EndOfInput);
  // The second throw comes from at_end_, without another read of the descriptor.
  EXPECT_THROW(terminal.ReadKey(screen), EndOfInput);
}

TEST(HeadlessTerminalTest, TheKeyTestNeverSeesTypedAheadKeys) {
  InputPipe input("abc\r");
  HeadlessTerminal terminal(input.fds[0], STDOUT_FILENO, false);
  base::ScreenModel screen;
  EXPECT_EQ(std::nullopt, terminal.PollKey(screen));
  EXPECT_EQ(97, terminal.ReadKey(screen).ch);  // the keys stay for the prompt
}

// What WaitBegins writes, read back from a pipe.
std::string WaitOutput(const base::ScreenModel& screen, bool attrs) {
  int fds[2];
  EXPECT_EQ(0, pipe(fds));
  {
    HeadlessTerminal terminal(STDIN_FILENO, fds[1], attrs);
    // The whole dump lies in the pipe before anything is read, so it must fit the pipe's capacity.
    terminal.WaitBegins(screen);
  }
  // The terminal does not close its descriptors; with this end open the loop below would never see
  // the end.
  close(fds[1]);
  std::string out;
  char buffer[8192];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(fds[0]);
  return out;
}

// Each row used here tests one rule of the dump: trimming, the right margin, coloured blanks, an
// attribute without a letter.
base::ScreenModel SampleScreen() {
  base::ScreenModel screen;
  screen.Write("\xC9\xCD\xBB ok ");  // trailing blank dropped
  screen.MoveTo(2, 78);
  screen.SetAttr(base::kAttrInverse);
  screen.Write("ab");
  screen.SetAttr(base::kAttrBlinkInverse);
  screen.Write("c");  // row 2 column 80
  screen.MoveTo(25, 50);
  screen.SetAttr(base::kAttrBlinkNormal);
  screen.Write(" more ");
  screen.SetAttr(15);
  screen.MoveTo(24, 1);
  screen.Write(std::string(1, '\x01'));
  return screen;
}

TEST(HeadlessTerminalTest, ScreenDumpIs25TrimmedRowsAndAFormFeedLine) {
  std::string expected = "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 ok\n";
  // Only blanks at the end are dropped; the 77 before column 78 stay.
  expected += std::string(77, ' ') + "abc\n";
  for (int row = 3; row <= 23; ++row) expected += "\n";
  expected += "\xE2\x98\xBA\n";
  expected += std::string(49, ' ') + " more\n";
  expected += "\f\n";
  EXPECT_EQ(expected, WaitOutput(SampleScreen(), false));
}

TEST(HeadlessTerminalTest, ScreenDumpWithAttributes) {
  const std::string out = WaitOutput(SampleScreen(), true);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(out.substr(start, nl - start));
  }
  // 25 rows of text, 25 of attributes and the form feed line; the attributes of row r are in
  // lines[24 + r].
  ASSERT_EQ(51u, lines.size());
  EXPECT_EQ("\f", lines[50]);
  const std::string dots(80, '.');
  EXPECT_EQ(dots, lines[25]);
  EXPECT_EQ(std::string(77, '.') + "RRB", lines[26]);
  EXPECT_EQ("?" + std::string(79, '.'), lines[25 + 23]);
  // The blanks around "more" carry the attribute too, so six cells from column 50 show b: 49 + 6 +
  // 25 = 80.
  EXPECT_EQ(std::string(49, '.') + "bbbbbb" + std::string(25, '.'), lines[25 + 24]);
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(dots, lines[24 + row]) << "row " << row;
}

TEST(HeadlessTerminalTest, AScreenThatCannotBeWrittenEndsTheProgram) {
  // Each write to this device fails with ENOSPC.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_LE(0, full);
  HeadlessTerminal terminal(STDIN_FILENO, full, false);
  const base::ScreenModel screen = SampleScreen();
  try {
    terminal.WaitBegins(screen);
    ADD_FAILURE() << "the lost screen went unnoticed";
  } catch (const ScreenOutputLost& lost) {
    EXPECT_EQ(ENOSPC, lost.error);
  }
  // The screen of a program already ending with a fatal failure: the failure stays the one
  // reported.
  EXPECT_NO_THROW(terminal.Final(screen));
  close(full);
}

TEST(HeadlessTerminalTest, AFullNonBlockingOutputIsWaitedFor) {
  int fds[2];
  ASSERT_EQ(0, pipe2(fds, O_NONBLOCK | O_CLOEXEC));
  // Filled to its capacity, the pipe makes the terminal's first write fail with EAGAIN, which
  // leads it into poll.
  const std::string filler(static_cast<std::size_t>(fcntl(fds[1], F_GETPIPE_SZ)), 'x');
  ASSERT_EQ(static_cast<ssize_t>(filler.size()), write(fds[1], filler.data(), filler.size()));
  const base::ScreenModel screen = SampleScreen();
  std::string out;
  std::thread reader([&] {
    usleep(50000);  // the screen's write finds the pipe full
    const int flags = fcntl(fds[0], F_GETFL);
    // Reading must block, or the loop would stop at a briefly empty pipe; the write end has its
    // own flags and stays non-blocking.
    fcntl(fds[0], F_SETFL, flags & ~O_NONBLOCK);
    char buffer[8192];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  });
  {
    HeadlessTerminal terminal(STDIN_FILENO, fds[1], true);
    terminal.WaitBegins(screen);
  }
  // Closed before the join, since the reader ends only when no writer is left.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  // Read only after the join, as the other thread fills out; a lost or repeated piece would show
  // here.
  EXPECT_EQ(filler + HeadlessScreenDump(screen, true), out);
}

TEST(HeadlessTerminalTest, AttrLetters) {
  EXPECT_EQ('.', AttrLetter(7));
  EXPECT_EQ('R', AttrLetter(112));
  EXPECT_EQ('B', AttrLetter(240));
  EXPECT_EQ('b', AttrLetter(135));
  EXPECT_EQ('?', AttrLetter(15));
  EXPECT_EQ('?', AttrLetter(0));
}

// The signal tests run in a child process: the pending signal is the process's own.
int ReadUntilInterrupted(int input_fd) {
  HeadlessTerminal terminal(input_fd, STDOUT_FILENO, false);
  base::ScreenModel screen;
  try {
    for (;;) terminal.ReadKey(screen);
  } catch (const Interrupted& interrupted) {
    // SIGTERM, 15, gives 143, which cannot be mixed up with the 1 for an input that ran out.
    return 128 + interrupted.signal;
  } catch (const EndOfInput&) {
    return 1;
  }
}

// The signal is already pending when ReadKey starts, and it is looked for before the waiting bytes
// are.
TEST(HeadlessTerminalDeathTest, ASignalEndsTheNextKey) {
  EXPECT_EXIT(
      {
        InstallTerminationHandlers();
        std::raise(SIGTERM);
        InputPipe input("abc");
        std::exit(ReadUntilInterrupted(input.fds[0]));
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(HeadlessTerminalDeathTest, ASignalEndsABlockedRead) {
  EXPECT_EXIT(
      {
        InstallTerminationHandlers();
        int fds[2];
        if (pipe(fds) != 0) std::exit(2);  // the write end stays open: the read blocks
        const pthread_t reader = pthread_self();
        std::thread sender([reader] {
          usleep(100 * 1000);
          // Sent to the reading thread itself: a signal to the process could be handled on this
          // one and leave the read blocked.
          pthread_kill(reader, SIGHUP);
        });
        sender.detach();
        std::exit(ReadUntilInterrupted(fds[0]));
      },
      testing::ExitedWithCode(128 + SIGHUP), "");
}

// PollKey reads no input, so the exception can come only from its signal check; without it the
// child exits with 1.
TEST(HeadlessTerminalDeathTest, TheKeyTestSeesTheSignal) {
  EXPECT_EXIT(
      {
        InstallTerminationHandlers();
        std::raise(SIGINT);
        HeadlessTerminal terminal(STDIN_FILENO, STDOUT_FILENO, false);
        base::ScreenModel screen;
        try {
          terminal.PollKey(screen);
        } catch (const Interrupted& interrupted) {
          std::exit(128 + interrupted.signal);
        }
        std::exit(1);
      },
      testing::ExitedWithCode(128 + SIGINT), "");
}

}  // namespace
}  // namespace platform
