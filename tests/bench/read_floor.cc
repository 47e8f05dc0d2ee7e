// read_floor: the least work any scan of the data files must do. Reads each file named on the
// command line from start to end with read() in 64 KB blocks, the block size of the program's
// data channel, counts the line feeds, and prints the count. The benchmark runs it beside the
// program and its peers over the same files, as the floor under every figure.
//
//   read_floor FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// A plain loop the compiler turns into wide compares: the count must cost far less than the
// read, or the floor would measure the count.
std::size_t CountLineFeeds(const unsigned char* bytes, std::size_t size) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += bytes[i] == '\n';
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned char> block(kBlock);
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
      line_feeds += CountLineFeeds(block.data(), static_cast<std::size_t>(got));
    }
    close(fd);
  }
  std::printf("%llu\n", line_feeds);
  return 0;
}
