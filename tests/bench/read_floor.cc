// read_floor: the least work any scan of the data files must do. Reads each file named on the
// command line from start to end with read() in 64 KB blocks, the block size of the program's
// data channel, and prints what it counted. The benchmark runs it beside the program and its
// peers over the same files, as the floor under every figure.
//
//   read_floor [--count] [--threads N] FILE...
//
// Without --count it only reads (and prints the bytes read): the floor of every scan. With
// --count it also counts the line feeds, sixteen bytes at a time in byte-wide lanes (the least a
// scan that looks at every byte adds to the reading). With --threads N the
// files are shared among N threads, each taking the next file not yet taken, as a scan spread
// over N cores would.
#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;

#if defined(__SSE2__)
// Sixteen byte lanes: a compare gives 0 or -1 a lane, which is subtracted from a byte counter;
// the counters are added up (psadbw) before any can overflow.
std::size_t CountLineFeeds(const unsigned char* bytes, std::size_t size) {
  std::size_t count = 0;
  std::size_t i = 0;
  const __m128i line_feeds = _mm_set1_epi8('\n');
  while (i + 16 <= size) {
    __m128i counters = _mm_setzero_si128();
    const std::size_t steps = std::min<std::size_t>((size - i) / 16, 255);
    for (std::size_t s = 0; s < steps; ++s, i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(block, line_feeds));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
  for (; i < size; ++i) count += bytes[i] == '\n';
  return count;
}
#else
std::size_t CountLineFeeds(const unsigned char* bytes, std::size_t size) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += bytes[i] == '\n';
  return count;
}
#endif

struct Totals {
  std::atomic<unsigned long long> bytes{0};
  std::atomic<unsigned long long> line_feeds{0};
  std::atomic<bool> failed{false};
};

// Reads the files, the next one not yet taken each time, until none is left.
void ReadFiles(const std::vector<const char*>& files, std::atomic<std::size_t>* next, bool count,
               Totals* totals) {
  std::vector<unsigned char> block(kBlock);
  unsigned long long bytes = 0;
  unsigned long long line_feeds = 0;
  for (std::size_t i = (*next)++; i < files.size(); i = (*next)++) {
    const int fd = open(files[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "read_floor: %s: %s\n", files[i], std::strerror(errno));
      totals->failed = true;
      return;
    }
    for (;;) {
      const ssize_t got = read(fd, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        std::fprintf(stderr, "read_floor: %s: %s\n", files[i], std::strerror(errno));
        totals->failed = true;
        break;
      }
      if (got == 0) break;
      bytes += static_cast<std::size_t>(got);
      if (count) line_feeds += CountLineFeeds(block.data(), static_cast<std::size_t>(got));
    }
    close(fd);
  }
  totals->bytes += bytes;
  totals->line_feeds += line_feeds;
}

}  // namespace

int main(int argc, char** argv) {
  bool count = false;
  int threads = 1;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--count") {
      count = true;
    } else if (word == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
      if (threads < 1) {
        std::fprintf(stderr, "read_floor: --threads takes a number from 1\n");
        return 2;
      }
    } else {
      files.push_back(argv[i]);
    }
  }
  Totals totals;
  std::atomic<std::size_t> next{0};
  if (threads == 1) {
    ReadFiles(files, &next, count, &totals);
  } else {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back(ReadFiles, std::cref(files), &next, count, &totals);
    }
    for (std::thread& worker : workers) worker.join();
  }
  if (totals.failed) return 2;
  std::printf("%llu\n", count ? totals.line_feeds.load() : totals.bytes.load());
  return 0;
}
