// The forms that fill the masks of byte_masks.h, each with the bit operations a scan over the
// masks needs (counting set bits, depositing bits into the set bits of a mask). A form's
// functions carry the processor features it is built for (QUORBIX_TARGET_...), never a whole
// file; a scan instantiated for a form carries the same features and runs only where
// RunnableMaskForms reports them.
//
// Form::Prepare(wanted) turns the bytes wanted into the form's own (spread over whole registers,
// once for a scan); Form::Window(at, prepared) then reads sixty-five bytes from at (the last
// for a pair's second byte) and gives the masks of the sixty-four, Form::Summary(at, prepared)
// the same bytes' summary (fewer masks: the rest only told apart from nothing). PlainForm is
// here; the wider forms are BlockForm<Sse2Blocks>, BlockForm<Avx2Blocks> and
// BlockForm<Avx512Blocks> of byte_mask_blocks.h, over the blocks below.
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

// The blocks of each wider form: a block of kWidth bytes loaded, compared byte for byte into a
// block of matches (Eq), matches joined (Or, And, AndNot: b without a), and turned into bits
// (Bits: bit i for byte i); Splat spreads a byte over a block, hidden from the compiler (one
// known when a scan is built would otherwise be spread again before every compare instead of
// staying in a register or beside the stack). The block loops that make a window's masks from
// them are written once, in byte_mask_blocks.h.
struct Sse2Blocks {
  static constexpr const char* kName = "sse2";
  static constexpr std::size_t kWidth = 16;
  using Block = __m128i;
  using Matches = __m128i;
  static Block Load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const Block*>(at)); }
  static Block Splat(char c) {
    Block v = _mm_set1_epi8(c);
    __asm__("" : "+x"(v));
    return v;
  }
  static Matches Eq(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
  static Matches Or(Matches a, Matches b) { return _mm_or_si128(a, b); }
  static Matches And(Matches a, Matches b) { return _mm_and_si128(a, b); }
  static Matches AndNot(Matches a, Matches b) { return _mm_andnot_si128(a, b); }
  static Matches None() { return _mm_setzero_si128(); }
  static bool Any(Matches a) { return _mm_movemask_epi8(a) != 0; }
  static uint64_t Bits(Matches a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
  static int Count(uint64_t x) { return CountBitsPlain(x); }
  static uint64_t Deposit(uint64_t bits, uint64_t mask) { return DepositPlain(bits, mask); }
};

struct Avx2Blocks {
  static constexpr const char* kName = "avx2";
  static constexpr std::size_t kWidth = 32;
  using Block = __m256i;
  using Matches = __m256i;
  QUORBIX_TARGET_AVX2 static Block Load(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const Block*>(at));
  }
  QUORBIX_TARGET_AVX2 static Block Splat(char c) {
    Block v = _mm256_set1_epi8(c);
    __asm__("" : "+x"(v));
    return v;
  }
  QUORBIX_TARGET_AVX2 static Matches Eq(Block a, Block b) { return _mm256_cmpeq_epi8(a, b); }
  QUORBIX_TARGET_AVX2 static Matches Or(Matches a, Matches b) { return _mm256_or_si256(a, b); }
  QUORBIX_TARGET_AVX2 static Matches And(Matches a, Matches b) { return _mm256_and_si256(a, b); }
  QUORBIX_TARGET_AVX2 static Matches AndNot(Matches a, Matches b) {
    return _mm256_andnot_si256(a, b);
  }
  QUORBIX_TARGET_AVX2 static Matches None() { return _mm256_setzero_si256(); }
  QUORBIX_TARGET_AVX2 static bool Any(Matches a) { return _mm256_testz_si256(a, a) == 0; }
  QUORBIX_TARGET_AVX2 static uint64_t Bits(Matches a) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(a));
  }
  QUORBIX_TARGET_AVX2 static int Count(uint64_t x) { return __builtin_popcountll(x); }
  QUORBIX_TARGET_AVX2 static uint64_t Deposit(uint64_t bits, uint64_t mask) {
    return _pdep_u64(bits, mask);
  }
};

// Sixty-four bytes compared straight into bit masks.
struct Avx512Blocks {
  static constexpr const char* kName = "avx512";
  static constexpr std::size_t kWidth = 64;
  using Block = __m512i;
  using Matches = uint64_t;
  QUORBIX_TARGET_AVX512 static Block Load(const char* at) { return _mm512_loadu_si512(at); }
  QUORBIX_TARGET_AVX512 static Block Splat(char c) {
    Block v = _mm512_set1_epi8(c);
    __asm__("" : "+v"(v));
    return v;
  }
  QUORBIX_TARGET_AVX512 static Matches Eq(Block a, Block b) {
    return _mm512_cmpeq_epi8_mask(a, b);
  }
  QUORBIX_TARGET_AVX512 static Matches Or(Matches a, Matches b) { return a | b; }
  QUORBIX_TARGET_AVX512 static Matches And(Matches a, Matches b) { return a & b; }
  QUORBIX_TARGET_AVX512 static Matches AndNot(Matches a, Matches b) { return ~a & b; }
  QUORBIX_TARGET_AVX512 static Matches None() { return 0; }
  QUORBIX_TARGET_AVX512 static bool Any(Matches a) { return a != 0; }
  QUORBIX_TARGET_AVX512 static uint64_t Bits(Matches a) { return a; }
  QUORBIX_TARGET_AVX512 static int Count(uint64_t x) { return __builtin_popcountll(x); }
  QUORBIX_TARGET_AVX512 static uint64_t Deposit(uint64_t bits, uint64_t mask) {
    return _pdep_u64(bits, mask);
  }
};

#endif  // defined(__x86_64__)

}  // namespace platform

#endif  // QUORBIX_PLATFORM_BYTE_MASK_FORMS_H_
