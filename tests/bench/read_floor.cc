// read_floor: the least work any scan of the data files must do. Reads each file named on the
// command line from start to end with read() in 64 KB blocks, the block size of the program's
// data channel, counts the line feeds, and prints the count. The benchmark runs it beside the
// program and its peers over the same files, as the floor under every figure.
//
//   read_floor FILE...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

int main(int argc, char** argv) {
  std::vector<char> block(kBlock);
  unsigned long long line_feeds = 0;
  for (int i = 1; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "read_floor: %s: %s\n", argv[i], std::strerror(errno));
      return 2;
    }
    for (;;) {
      const ssize_t got = read(fd, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        std::fprintf(stderr, "read_floor: %s: %s\n", argv[i], std::strerror(errno));
        return 2;
      }
      if (got == 0) break;
      line_feeds += static_cast<unsigned long long>(
          std::count(block.data(), block.data() + got, '\n'));
    }
    close(fd);
  }
  std::printf("%llu\n", line_feeds);
  return 0;
}
