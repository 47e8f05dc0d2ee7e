// The forms that fill the masks of byte_masks.h, each with the bit operations a scan over the
// masks needs (counting set bits, depositing bits into the set bits of a mask). A form's
// functions carry the processor features it is built for (QUORBIX_TARGET_...), never a whole
// file; a scan instantiated for a form carries the same features and runs only where
// RunnableMaskForms reports them.
//
// Form::Window(at, spec) reads sixty-five bytes from at (the last for a pair's second byte).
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
  static WindowMasks Window(const char* at, const MaskSpec& spec) {
    return PlainWindowMasks(at, kMaskWindow + 1, 0, spec);
  }
  static int Count(uint64_t x) { return CountBitsPlain(x); }
  static uint64_t Deposit(uint64_t bits, uint64_t mask) { return DepositPlain(bits, mask); }
};

#if defined(__x86_64__)

#define QUORBIX_TARGET_SSE2
#define QUORBIX_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define QUORBIX_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt")))

// The masks of a window from blocks of Vec::kWidth bytes, each compared with the block one byte
// on for the pairs.
#define QUORBIX_WINDOW_FROM_BLOCKS(Vec)                                                       \
  WindowMasks m{};                                                                            \
  for (std::size_t b = 0; b < kMaskWindow; b += Vec::kWidth) {                                \
    const auto block = Vec::Load(at + b);                                                     \
    for (int k = 0; k < MaskSpec::kEach; ++k) {                                               \
      m.each[k] |= Vec::Bits(Vec::Eq(block, spec.each[k])) << b;                              \
    }                                                                                         \
    m.shared |= Vec::Bits(Vec::Or(Vec::Eq(block, spec.shared[0]), Vec::Eq(block, spec.shared[1]))) \
                << b;                                                                         \
    if (spec.pairs > 0) {                                                                     \
      const auto next = Vec::Load(at + b + 1);                                                \
      auto found = Vec::And(Vec::Eq(block, spec.first[0]), Vec::Eq(next, spec.second[0]));   \
      for (int k = 1; k < spec.pairs; ++k) {                                                  \
        found = Vec::Or(found, Vec::And(Vec::Eq(block, spec.first[k]),                        \
                                        Vec::Eq(next, spec.second[k])));                      \
      }                                                                                       \
      m.starts |= Vec::Bits(found) << b;                                                      \
    }                                                                                         \
  }                                                                                           \
  return m;

struct Sse2Form {
  static constexpr const char* kName = "sse2";
  static constexpr std::size_t kWidth = 16;
  using Block = __m128i;
  static Block Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const Block*>(at)); }
  static Block Eq(Block a, char c) { return _mm_cmpeq_epi8(a, _mm_set1_epi8(c)); }
  static Block Or(Block a, Block b) { return _mm_or_si128(a, b); }
  static Block And(Block a, Block b) { return _mm_and_si128(a, b); }
  static uint64_t Bits(Block a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
  static WindowMasks Window(const char* at, const MaskSpec& spec) {
    QUORBIX_WINDOW_FROM_BLOCKS(Sse2Form)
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
  QUORBIX_TARGET_AVX2 static Block Eq(Block a, char c) {
    return _mm256_cmpeq_epi8(a, _mm256_set1_epi8(c));
  }
  QUORBIX_TARGET_AVX2 static Block Or(Block a, Block b) { return _mm256_or_si256(a, b); }
  QUORBIX_TARGET_AVX2 static Block And(Block a, Block b) { return _mm256_and_si256(a, b); }
  QUORBIX_TARGET_AVX2 static uint64_t Bits(Block a) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(a));
  }
  QUORBIX_TARGET_AVX2 static WindowMasks Window(const char* at, const MaskSpec& spec) {
    QUORBIX_WINDOW_FROM_BLOCKS(Avx2Form)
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
  QUORBIX_TARGET_AVX512 static uint64_t Eq(Block a, char c) {
    return _mm512_cmpeq_epi8_mask(a, _mm512_set1_epi8(c));
  }
  QUORBIX_TARGET_AVX512 static uint64_t Or(uint64_t a, uint64_t b) { return a | b; }
  QUORBIX_TARGET_AVX512 static uint64_t And(uint64_t a, uint64_t b) { return a & b; }
  QUORBIX_TARGET_AVX512 static uint64_t Bits(uint64_t a) { return a; }
  QUORBIX_TARGET_AVX512 static WindowMasks Window(const char* at, const MaskSpec& spec) {
    QUORBIX_WINDOW_FROM_BLOCKS(Avx512Form)
  }
  QUORBIX_TARGET_AVX512 static int Count(uint64_t x) { return __builtin_popcountll(x); }
  QUORBIX_TARGET_AVX512 static uint64_t Deposit(uint64_t bits, uint64_t mask) {
    return _pdep_u64(bits, mask);
  }
};

#undef QUORBIX_WINDOW_FROM_BLOCKS

#endif  // defined(__x86_64__)

}  // namespace platform

#endif  // QUORBIX_PLATFORM_BYTE_MASK_FORMS_H_
