// The sixty-four-byte form of the line scans, for processors with AVX-512BW and popcnt; its
// functions alone are built for those features, and it runs only where the processor reports
// them.
#include "platform/byte_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define QUORBIX_SCAN_TARGET __attribute__((target("avx512f,avx512bw,popcnt")))
#include "platform/byte_scan_wide.h"

namespace platform {
namespace {

// Sixty-four bytes compared straight into bit masks.
struct Avx512 {
  using Block = __m512i;
  static constexpr std::size_t kWidth = 64;
  static constexpr uint64_t kAllBits = ~uint64_t{0};
  QUORBIX_SCAN_TARGET static Block Load(const char* at) { return _mm512_loadu_si512(at); }
  QUORBIX_SCAN_TARGET static uint64_t Eq(Block a, char c) {
    return _mm512_cmpeq_epi8_mask(a, _mm512_set1_epi8(c));
  }
  QUORBIX_SCAN_TARGET static uint64_t Or(uint64_t a, uint64_t b) { return a | b; }
  QUORBIX_SCAN_TARGET static uint64_t And(uint64_t a, uint64_t b) { return a & b; }
  QUORBIX_SCAN_TARGET static uint64_t Mask(uint64_t a) { return a; }
  QUORBIX_SCAN_TARGET static int Count(uint64_t x) { return __builtin_popcountll(x); }
};

}  // namespace

QUORBIX_SCAN_FORM(Avx512, Avx512)

}  // namespace platform
#endif
