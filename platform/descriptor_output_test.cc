// Standard output of a command-line tool: what it writes arrives whole, and a write that fails
// keeps its cause, a reader gone away told apart from a full device.
#include "platform/descriptor_output.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace platform {
namespace {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbix-out-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

TEST(DescriptorOutputTest, WhatIsWrittenArrivesWholeAndInOrder) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const std::string big(200 * 1024, 'x');  // more than the buffer holds
  {
    // The pipe holds less than this: a reader runs beside the writer.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[1]);
      const std::string got = ReadAll(fds[0]);
      _exit(got == "a line\n" + big + "the end\n" ? 0 : 1);
    }
    close(fds[0]);
    DescriptorOutput output(fds[1]);
    std::ostream out(&output);
    out << "a line\n" << big << "the end\n";
    EXPECT_TRUE(output.Flush());
    EXPECT_EQ(0, output.error());
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(DescriptorOutputTest, AReaderGoneAwayIsToldApart) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  close(fds[0]);
  DescriptorOutput output(fds[1]);
  std::ostream out(&output);
  out << "nobody reads this\n";
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(EPIPE, output.error());
  EXPECT_TRUE(output.reader_gone());
  EXPECT_FALSE(out << std::string(100 * 1024, 'x'));  // later writes fail, the cause kept
  EXPECT_EQ(EPIPE, output.error());
  close(fds[1]);
}

TEST(DescriptorOutputTest, AFullDeviceKeepsItsCause) {
  ScratchDir dir;
  const std::string full = dir.path() + "/full";
  if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "no device node can be made here (" << ErrorText(errno) << ")";
  }
  const int fd = open(full.c_str(), O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "the device node cannot be opened here (" << ErrorText(errno) << ")";
  DescriptorOutput output(fd);
  std::ostream out(&output);
  out << "a line\n";
  EXPECT_FALSE(output.Flush());
  EXPECT_EQ(ENOSPC, output.error());
  EXPECT_FALSE(output.reader_gone());
  EXPECT_EQ("No space left on device", ErrorText(output.error()));
  close(fd);
}

}  // namespace
}  // namespace platform
