#include "platform/byte_scan.h"

#define QUORBIX_SCAN_TARGET
#include "platform/byte_scan_wide.h"

namespace platform {

bool BytePairs::Add(char first, char second) {
  for (int i = 0; i < count_; ++i) {
    if (first_[i] == first && second_[i] == second) return true;
  }
  if (count_ == kMax || first == '\r' || second == '\r') return false;
  first_[count_] = first;
  second_[count_] = second;
  ++count_;
  return true;
}

bool ScanLinePlain(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  return ScanLineRest(bytes, 0, 0, false, pairs, out);
}

#if defined(__SSE2__)
namespace {

struct Sse2 {
  using Block = __m128i;
  static constexpr std::size_t kWidth = 16;
  static constexpr uint64_t kAllBits = 0xffff;
  static Block Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const Block*>(at)); }
  static Block Eq(Block a, char c) { return _mm_cmpeq_epi8(a, _mm_set1_epi8(c)); }
  static Block Or(Block a, Block b) { return _mm_or_si128(a, b); }
  static Block And(Block a, Block b) { return _mm_and_si128(a, b); }
  static uint64_t Mask(Block a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
};

}  // namespace

bool ScanLineSse2(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  return ScanLineWide<Sse2>(bytes, pairs, out);
}
#endif

namespace {

// The widest form this processor runs. SSE2 belongs to every x86-64 processor; AVX2 is asked
// for at run time.
LineScanner Widest() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return ScanLineAvx2;
#endif
#if defined(__SSE2__)
  return ScanLineSse2;
#else
  return ScanLinePlain;
#endif
}

}  // namespace

bool ScanLine(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  static const LineScanner widest = Widest();
  return widest(bytes, pairs, out);
}

std::array<LineScanner, 3> LineScanners() {
  return {ScanLinePlain,
#if defined(__SSE2__)
          ScanLineSse2,
#else
          ScanLinePlain,
#endif
          Widest()};
}

}  // namespace platform
