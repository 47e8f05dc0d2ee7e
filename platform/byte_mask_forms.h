// The forms that fill the masks of byte_masks.h, each with the bit operations a scan over the
// masks needs (counting set bits, depositing bits into the set bits of a mask). A form's
// functions carry the processor features it is built for (QUORBIX_TARGET_...), never a whole
// file; a scan instantiated for a form carries the same features and runs only where
// RunnableMaskForms reports them.
//
// Form::Prepare(wanted) turns the bytes wanted into the form's own (spread over whole registers,
// once for a scan); Form::Window(at, prepared) then reads sixty-five bytes from at (the last
// for a pair's second byte) and gives the masks of the sixty-four, Form::Summary(at, prepared)
// the same bytes' summary (fewer masks: the rest only told apart from nothing).
#ifndef QUORBIX_PLATFORM_BYTE_MASK_FORMS_H_
#define QUORBIX_PLATFORM_BYTE_MASK_FORMS_H_

#include <cstddef>
#include <cstdint>

#include "platform/byte_masks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {

// The set bits, without the popcnt instruction that not every x86-64 processor has.
inline int CountBitsPlain(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// The low bits of bits, in order, put at the set bits of mask (the rest cleared).
inline uint64_t DepositPlain(uint64_t bits, uint64_t mask) {
  uint64_t out = 0;
  for (uint64_t bit = 1; mask != 0; bit <<= 1) {
    if ((bits & bit) != 0) out |= mask & (~mask + 1);
    mask &= mask - 1;
  }
  return out;
}

struct PlainForm {
  static constexpr const char* kName = "plain";
  using Prepared = MaskBytes;
  static Prepared Prepare(const MaskBytes& wanted) { return wanted; }
  static WindowMasks Window(const char* at, const Prepared& wanted) {
    return PlainWindowMasks(at, kMaskWindow + 1, 0, wanted);
  }
  static WindowSummary Summary(const char* at, const Prepared& wanted) {
    return PlainWindowSummary(at, wanted);
  }
  static int Count(uint64_t x) { return CountBitsPlain(x); }
  static uint64_t Deposit(uint64_t bits, uint64_t mask) { return DepositPlain(bits, mask); }
};

#if defined(__x86_64__)

#define QUORBIX_TARGET_SSE2
#define QUORBIX_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define QUORBIX_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt")))

// The bytes wanted, each spread over a whole register of Vec, and the masks of a window from
// blocks of Vec::kWidth bytes, each compared with the block one byte on for the pairs. The
// shared bytes are joined before they become bits.
#define QUORBIX_PREPARED_BLOCKS(Vec)                                                          \
  struct Prepared {                                                                           \
    Block each[MaskBytes::kEach];                                                              \
    Block shared[MaskBytes::kShared];                                                          \
    bool marks;                                                                               \
    Block mark[MaskBytes::kMarks];                                                             \
    int pairs;                                                                                \
    Block first[MaskBytes::kPairs];                                                            \
    Block second[MaskBytes::kPairs];                                                           \
  };
#define QUORBIX_PREPARE_BLOCKS(Vec)                                                           \
  Prepared p;                                                                                 \
  for (int k = 0; k < MaskBytes::kEach; ++k) p.each[k] = Vec::Splat(wanted.each[k]);             \
  for (int k = 0; k < MaskBytes::kShared; ++k) p.shared[k] = Vec::Splat(wanted.shared[k]);       \
  p.marks = wanted.marks;                                                                       \
  for (int k = 0; k < MaskBytes::kMarks; ++k) p.mark[k] = Vec::Splat(wanted.mark[k]);            \
  p.pairs = wanted.pairs;                                                                       \
  for (int k = 0; k < wanted.pairs; ++k) {                                                      \
    p.first[k] = Vec::Splat(wanted.first[k]);                                                   \
    p.second[k] = Vec::Splat(wanted.second[k]);                                                 \
  }                                                                                           \
  return p;

// The compiler may not see through a spread byte: one known when the scan is built would be
// spread again before every compare instead of staying in a register or beside the stack.
#define QUORBIX_OPAQUE_SPLAT(Block, Constraint)                                               \
  static Block Splat(char c) {                                                                \
    Block v = SplatKnown(c);                                                                  \
    __asm__("" : "+" Constraint(v));                                                          \
    return v;                                                                                 \
  }
#define QUORBIX_WINDOW_FROM_BLOCKS(Vec)                                                       \
  static_assert(MaskBytes::kEach == 3 && MaskBytes::kShared == 3 && MaskBytes::kMarks == 2);   \
  uint64_t each0 = 0, each1 = 0, each2 = 0, shared = 0, marked = 0, starts = 0;               \
  _Pragma("GCC unroll 4")                                                                     \
  for (std::size_t b = 0; b < kMaskWindow; b += Vec::kWidth) {                                \
    const auto block = Vec::Load(at + b);                                                     \
    each0 |= Vec::Bits(Vec::Eq(block, p.each[0])) << b;                                       \
    each1 |= Vec::Bits(Vec::Eq(block, p.each[1])) << b;                                       \
    each2 |= Vec::Bits(Vec::Eq(block, p.each[2])) << b;                                       \
    shared |= Vec::Bits(Vec::Or(Vec::Or(Vec::Eq(block, p.shared[0]), Vec::Eq(block, p.shared[1])), \
                                Vec::Eq(block, p.shared[2])))                                 \
              << b;                                                                           \
    if (p.marks) {                                                                            \
      marked |= Vec::Bits(Vec::Or(Vec::Eq(block, p.mark[0]), Vec::Eq(block, p.mark[1]))) << b; \
    }                                                                                         \
    if (p.pairs > 0) {                                                                        \
      const auto next = Vec::Load(at + b + 1);                                                \
      auto found = Vec::And(Vec::Eq(block, p.first[0]), Vec::Eq(next, p.second[0]));         \
      for (int k = 1; k < p.pairs; ++k) {                                                     \
        found = Vec::Or(found, Vec::And(Vec::Eq(block, p.first[k]),                           \
                                        Vec::Eq(next, p.second[k])));                         \
      }                                                                                       \
      starts |= Vec::Bits(found) << b;                                                        \
    }                                                                                         \
  }                                                                                           \
  return WindowMasks{{each0, each1, each2}, shared, marked, starts, 0};

// The summary from blocks: the bytes that only matter when present joined into one block
// (for each[2], compared one byte on, where the byte before it is not each[0]).
#define QUORBIX_SUMMARY_FROM_BLOCKS(Vec)                                                      \
  uint64_t first = 0, either = 0, marked = 0;                                                 \
  auto odd = Vec::None();                                                                     \
  _Pragma("GCC unroll 4")                                                                     \
  for (std::size_t b = 0; b < kMaskWindow; b += Vec::kWidth) {                                \
    const auto block = Vec::Load(at + b);                                                     \
    const auto next = Vec::Load(at + b + 1);                                                  \
    const auto e0 = Vec::Eq(block, p.each[0]);                                                \
    first |= Vec::Bits(e0) << b;                                                              \
    either |= Vec::Bits(Vec::Or(e0, Vec::Eq(block, p.each[1]))) << b;                        \
    if (p.marks) {                                                                            \
      marked |= Vec::Bits(Vec::Or(Vec::Eq(block, p.mark[0]), Vec::Eq(block, p.mark[1]))) << b; \
    }                                                                                         \
    odd = Vec::Or(odd, Vec::Or(Vec::Or(Vec::Eq(block, p.shared[0]), Vec::Eq(block, p.shared[1])), \
                               Vec::Eq(block, p.shared[2])));                                 \
    odd = Vec::Or(odd, Vec::AndNot(e0, Vec::Eq(next, p.each[2])));                            \
    for (int k = 0; k < p.pairs; ++k) {                                                       \
      odd = Vec::Or(odd, Vec::And(Vec::Eq(block, p.first[k]), Vec::Eq(next, p.second[k])));  \
    }                                                                                         \
  }                                                                                           \
  return WindowSummary{first, either, marked, Vec::Any(odd)};

struct Sse2Form {
  static constexpr const char* kName = "sse2";
  static constexpr std::size_t kWidth = 16;
  using Block = __m128i;
  static Block Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const Block*>(at)); }
  static Block SplatKnown(char c) { return _mm_set1_epi8(c); }
  QUORBIX_OPAQUE_SPLAT(Block, "x")
  static Block Eq(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
  static Block Or(Block a, Block b) { return _mm_or_si128(a, b); }
  static Block And(Block a, Block b) { return _mm_and_si128(a, b); }
  static Block AndNot(Block a, Block b) { return _mm_andnot_si128(a, b); }  // b without a
  static Block None() { return _mm_setzero_si128(); }
  static bool Any(Block a) { return _mm_movemask_epi8(a) != 0; }
  static uint64_t Bits(Block a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
  QUORBIX_PREPARED_BLOCKS(Sse2Form)
  static Prepared Prepare(const MaskBytes& wanted) { QUORBIX_PREPARE_BLOCKS(Sse2Form) }
  static WindowMasks Window(const char* at, const Prepared& p) {
    QUORBIX_WINDOW_FROM_BLOCKS(Sse2Form)
  }
  static WindowSummary Summary(const char* at, const Prepared& p) {
    QUORBIX_SUMMARY_FROM_BLOCKS(Sse2Form)
  }
  static int Count(uint64_t x) { return CountBitsPlain(x); }
  static uint64_t Deposit(uint64_t bits, uint64_t mask) { return DepositPlain(bits, mask); }
};

struct Avx2Form {
  static constexpr const char* kName = "avx2";
  static constexpr std::size_t kWidth = 32;
  using Block = __m256i;
  QUORBIX_TARGET_AVX2 static Block Load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const Block*>(at));
  }
  QUORBIX_TARGET_AVX2 static Block SplatKnown(char c) { return _mm256_set1_epi8(c); }
  QUORBIX_TARGET_AVX2 QUORBIX_OPAQUE_SPLAT(Block, "x")
  QUORBIX_TARGET_AVX2 static Block Eq(Block a, Block b) { return _mm256_cmpeq_epi8(a, b); }
  QUORBIX_TARGET_AVX2 static Block Or(Block a, Block b) { return _mm256_or_si256(a, b); }
  QUORBIX_TARGET_AVX2 static Block And(Block a, Block b) { return _mm256_and_si256(a, b); }
  QUORBIX_TARGET_AVX2 static Block AndNot(Block a, Block b) { return _mm256_andnot_si256(a, b); }
  QUORBIX_TARGET_AVX2 static Block None() { return _mm256_setzero_si256(); }
  QUORBIX_TARGET_AVX2 static bool Any(Block a) { return _mm256_testz_si256(a, a) == 0; }
  QUORBIX_TARGET_AVX2 static uint64_t Bits(Block a) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(a));
  }
  QUORBIX_PREPARED_BLOCKS(Avx2Form)
  QUORBIX_TARGET_AVX2 static Prepared Prepare(const MaskBytes& wanted) {
    QUORBIX_PREPARE_BLOCKS(Avx2Form)
  }
  QUORBIX_TARGET_AVX2 static WindowMasks Window(const char* at, const Prepared& p) {
    QUORBIX_WINDOW_FROM_BLOCKS(Avx2Form)
  }
  QUORBIX_TARGET_AVX2 static WindowSummary Summary(const char* at, const Prepared& p) {
    QUORBIX_SUMMARY_FROM_BLOCKS(Avx2Form)
  }
  QUORBIX_TARGET_AVX2 static int Count(uint64_t x) { return __builtin_popcountll(x); }
  QUORBIX_TARGET_AVX2 static uint64_t Deposit(uint64_t bits, uint64_t mask) {
    return _pdep_u64(bits, mask);
  }
};

// Sixty-four bytes compared straight into bit masks.
struct Avx512Form {
  static constexpr const char* kName = "avx512";
  static constexpr std::size_t kWidth = 64;
  using Block = __m512i;
  QUORBIX_TARGET_AVX512 static Block Load(const char* at) { return _mm512_loadu_si512(at); }
  QUORBIX_TARGET_AVX512 static Block SplatKnown(char c) { return _mm512_set1_epi8(c); }
  QUORBIX_TARGET_AVX512 QUORBIX_OPAQUE_SPLAT(Block, "v")
  QUORBIX_TARGET_AVX512 static uint64_t Eq(Block a, Block b) {
    return _mm512_cmpeq_epi8_mask(a, b);
  }
  QUORBIX_TARGET_AVX512 static uint64_t Or(uint64_t a, uint64_t b) { return a | b; }
  QUORBIX_TARGET_AVX512 static uint64_t And(uint64_t a, uint64_t b) { return a & b; }
  QUORBIX_TARGET_AVX512 static uint64_t AndNot(uint64_t a, uint64_t b) { return ~a & b; }
  QUORBIX_TARGET_AVX512 static uint64_t None() { return 0; }
  QUORBIX_TARGET_AVX512 static bool Any(uint64_t a) { return a != 0; }
  QUORBIX_TARGET_AVX512 static uint64_t Bits(uint64_t a) { return a; }
  QUORBIX_PREPARED_BLOCKS(Avx512Form)
  QUORBIX_TARGET_AVX512 static Prepared Prepare(const MaskBytes& wanted) {
    QUORBIX_PREPARE_BLOCKS(Avx512Form)
  }
  QUORBIX_TARGET_AVX512 static WindowMasks Window(const char* at, const Prepared& p) {
    QUORBIX_WINDOW_FROM_BLOCKS(Avx512Form)
  }
  QUORBIX_TARGET_AVX512 static WindowSummary Summary(const char* at, const Prepared& p) {
    QUORBIX_SUMMARY_FROM_BLOCKS(Avx512Form)
  }
  QUORBIX_TARGET_AVX512 static int Count(uint64_t x) { return __builtin_popcountll(x); }
  QUORBIX_TARGET_AVX512 static uint64_t Deposit(uint64_t bits, uint64_t mask) {
    return _pdep_u64(bits, mask);
  }
};

#undef QUORBIX_WINDOW_FROM_BLOCKS
#undef QUORBIX_SUMMARY_FROM_BLOCKS
#undef QUORBIX_PREPARE_BLOCKS
#undef QUORBIX_PREPARED_BLOCKS
#undef QUORBIX_OPAQUE_SPLAT

#endif  // defined(__x86_64__)

}  // namespace platform

#endif  // QUORBIX_PLATFORM_BYTE_MASK_FORMS_H_
