// The thirty-two-byte form of the line scans, for processors with AVX2 and popcnt; its functions
// alone are built for those features, and it runs only where the processor reports them.
#include "platform/byte_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define QUORBIX_SCAN_TARGET __attribute__((target("avx2,popcnt")))
#include "platform/byte_scan_wide.h"

namespace platform {
namespace {

struct Avx2 {
  using Block = __m256i;
  static constexpr std::size_t kWidth = 32;
  static constexpr uint64_t kAllBits = 0xffffffff;
  QUORBIX_SCAN_TARGET static Block Load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const Block*>(at));
  }
  QUORBIX_SCAN_TARGET static Block Eq(Block a, char c) {
    return _mm256_cmpeq_epi8(a, _mm256_set1_epi8(c));
  }
  QUORBIX_SCAN_TARGET static Block Or(Block a, Block b) { return _mm256_or_si256(a, b); }
  QUORBIX_SCAN_TARGET static Block And(Block a, Block b) { return _mm256_and_si256(a, b); }
  QUORBIX_SCAN_TARGET static uint64_t Mask(Block a) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(a));
  }
  QUORBIX_SCAN_TARGET static int Count(uint64_t x) { return __builtin_popcountll(x); }
};

}  // namespace

QUORBIX_SCAN_FORM(Avx2, Avx2)

}  // namespace platform
#endif
