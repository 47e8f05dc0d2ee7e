/*
 * Answers the three line-scan questions by handing each call to one of several forms of the same
 * scan. The list of forms is built from what was compiled in and what the processor reports,
 * narrowest first, and the public functions go through the table entry taken from its back. The
 * plain and SSE2 forms are made here; the wider ones are only named here and are listed only after
 * their features have been confirmed.
 */
#include "platform/byte_scan.h"

#include <vector>

#define QUORBIX_SCAN_TARGET
#include "platform/byte_scan_wide.h"

namespace platform {

// The search for a held pair comes before the test for a full set, so a fifth Add that repeats a
// pair still returns true. A refusal leaves the set as it was.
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

std::size_t PassLinesPlain(std::string_view bytes, const BytePairs& pairs, std::string_view start,
                           std::size_t most, bool entries, std::size_t* lines,
                           const FieldTest* test) {
  FieldMemo memo;
  return PassLinesRest(bytes, 0, 0, 0, pairs, start, most, entries, lines, test, &memo);
}

std::size_t ScanLinesPlain(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                           LineSpan* out) {
  return ScanLinesRest(bytes, 0, 0, pairs, most, out);
}

#if defined(__SSE2__)
namespace {

// Eq turns each matching byte into all ones, and Mask gathers the top bit of every byte, so byte i
// of the block becomes bit i. kAllBits is the mask with all sixteen set.
struct Sse2 {
  using Block = __m128i;
  static constexpr std::size_t kWidth = 16;
  static constexpr uint64_t kAllBits = 0xffff;
  static Block Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const Block*>(at)); }
  static Block Eq(Block a, char c) { return _mm_cmpeq_epi8(a, _mm_set1_epi8(c)); }
  static Block Or(Block a, Block b) { return _mm_or_si128(a, b); }
  static Block And(Block a, Block b) { return _mm_and_si128(a, b); }
  static uint64_t Mask(Block a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
  // The set bits, without the popcnt instruction that not every x86-64 processor has.
  static int Count(uint64_t x) {
    // Adds neighbouring bit counts in fields of two, four, then eight bits. For 1011 the first
    // step gives 01 and 10, the second 1 + 2 = 3. The multiplication sums the eight byte counts
    // into the top byte, where the largest total, 64, still fits.
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
  }
};

}  // namespace

QUORBIX_SCAN_FORM(Sse2, Sse2)
#endif

namespace {

// Every form this processor runs, narrowest first. SSE2 belongs to every x86-64 processor;
// AVX2 and AVX-512BW (each with popcnt) are asked for at run time.
std::vector<ByteScanForm> Runnable() {
  // The plain form needs no processor feature, so the list is never empty and back() always has an
  // element.
  std::vector<ByteScanForm> forms{{"plain", ScanLinePlain, PassLinesPlain, ScanLinesPlain}};
#if defined(__SSE2__)
  forms.push_back({"sse2", ScanLineSse2, PassLinesSse2, ScanLinesSse2});
#endif
#if defined(__x86_64__)
  __builtin_cpu_init();  // this may run before the run-time library has asked the processor
  if (__builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx2")) {
    forms.push_back({"avx2", ScanLineAvx2, PassLinesAvx2, ScanLinesAvx2});
  }
  if (__builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("avx512bw")) {
    // Must stay the last push: the scans take the back of the list.
    forms.push_back({"avx512", ScanLineAvx512, PassLinesAvx512, ScanLinesAvx512});
  }
#endif
  return forms;
}

// Chosen when the program is loaded, before anything scans; never changed afterwards.
const ByteScanForm kChosen = Runnable().back();

}  // namespace

bool ScanLine(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  return kChosen.scan_line(bytes, pairs, out);
}

std::size_t PassLines(std::string_view bytes, const BytePairs& pairs, std::string_view start,
                      std::size_t most, bool entries, std::size_t* lines, const FieldTest* test) {
  return kChosen.pass_lines(bytes, pairs, start, most, entries, lines, test);
}

std::size_t ScanLines(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                      LineSpan* out) {
  return kChosen.scan_lines(bytes, pairs, most, out);
}

std::vector<ByteScanForm> ByteScanForms() { return Runnable(); }

}  // namespace platform
