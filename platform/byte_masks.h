// Bit masks of chosen bytes, sixty-four bytes at a time: the primitive under the fast scans of
// the data files, knowing nothing of what the bytes mean. Bit i of a mask stands for the byte i
// places into the window. The processor-specific forms that fill the masks are in
// byte_mask_forms.h; every form gives the same masks as the plain byte-at-a-time one.
#ifndef QUORBIX_PLATFORM_BYTE_MASKS_H_
#define QUORBIX_PLATFORM_BYTE_MASKS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

constexpr std::size_t kMaskWindow = 64;

// What the masks of a window mark: three bytes with a mask each, three more bytes sharing one
// mask, when asked two more sharing another, and the first bytes of up to four two-byte
// sequences.
struct MaskBytes {
  static constexpr int kEach = 3;
  static constexpr int kShared = 3;
  static constexpr int kMarks = 2;
  static constexpr int kPairs = 4;
  std::array<char, kEach> each{};
  std::array<char, kShared> shared{};
  bool marks = false;  // whether the marks mask is filled
  std::array<char, kMarks> mark{};
  int pairs = 0;
  std::array<char, kPairs> first{};
  std::array<char, kPairs> second{};
};

struct WindowMasks {
  std::array<uint64_t, MaskBytes::kEach> each;  // by MaskBytes::each
  uint64_t shared;                             // any byte of MaskBytes::shared
  uint64_t marked;   // any byte of MaskBytes::mark (none unless MaskBytes::marks)
  uint64_t starts;   // the byte and the one after it are one of the pairs
  uint64_t outside;  // past the end of the bytes: no other mask marks these
};

// The masks of the (up to) sixty-four bytes from window on, one byte at a time; positions from
// size on are marked outside only. A pair's second byte must lie before size.
inline WindowMasks PlainWindowMasks(const char* data, std::size_t size, std::size_t window,
                                    const MaskBytes& wanted) {
  WindowMasks m{};
  for (std::size_t i = 0; i < kMaskWindow; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    const std::size_t at = window + i;
    if (at >= size) {
      m.outside |= bit;
      continue;
    }
    const char c = data[at];
    for (int k = 0; k < MaskBytes::kEach; ++k) {
      if (c == wanted.each[k]) m.each[k] |= bit;
    }
    for (int k = 0; k < MaskBytes::kShared; ++k) {
      if (c == wanted.shared[k]) m.shared |= bit;
    }
    for (int k = 0; wanted.marks && k < MaskBytes::kMarks; ++k) {
      if (c == wanted.mark[k]) m.marked |= bit;
    }
    if (at + 1 < size) {
      for (int k = 0; k < wanted.pairs; ++k) {
        if (c == wanted.first[k] && data[at + 1] == wanted.second[k]) m.starts |= bit;
      }
    }
  }
  return m;
}

// What a walk over windows that hold nothing unusual needs of one: the bytes each[0], the bytes
// each[0] or each[1], the marks, and whether there is anything else to look at bit by bit: a
// byte of shared, the first byte of a pair, or a byte each[2] at one of the positions 1 to 64
// (the byte after the window included) whose byte before is not each[0].
struct WindowSummary {
  uint64_t first;   // each[0]
  uint64_t either;  // each[0] or each[1]
  uint64_t marked;  // MaskBytes::mark (none unless MaskBytes::marks)
  bool other;
};

// The summary of the sixty-four bytes at at, one byte at a time; reads sixty-five bytes.
inline WindowSummary PlainWindowSummary(const char* at, const MaskBytes& wanted) {
  const WindowMasks m = PlainWindowMasks(at, kMaskWindow + 1, 0, wanted);
  bool other = m.shared != 0 || m.starts != 0;
  for (std::size_t i = 1; i <= kMaskWindow && !other; ++i) {
    other = at[i] == wanted.each[2] && at[i - 1] != wanted.each[0];
  }
  return WindowSummary{m.each[0], m.each[0] | m.each[1], m.marked, other};
}

// Bit i is set where data[block + i] is one of the five bytes of set, for the (up to) sixteen
// bytes from block on: sixteen at once with SSE2, which every x86-64 processor has.
inline unsigned MatchMask16(const char* data, std::size_t size, std::size_t block,
                            const std::array<char, 5>& set) {
#if defined(__SSE2__)
  if (block + 16 <= size) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block));
    const auto eq = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const __m128i hits = _mm_or_si128(_mm_or_si128(eq(set[0]), eq(set[1])),
                                      _mm_or_si128(_mm_or_si128(eq(set[2]), eq(set[3])), eq(set[4])));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  }
#endif
  unsigned mask = 0;
  const std::size_t last = std::min(size, block + 16);
  for (std::size_t i = block; i < last; ++i) {
    const char c = data[i];
    if (c == set[0] || c == set[1] || c == set[2] || c == set[3] || c == set[4]) {
      mask |= 1u << (i - block);
    }
  }
  return mask;
}

// The processor forms this machine can run, asked of the processor once.
struct MaskForms {
  bool sse2 = false;
  bool avx2 = false;    // with BMI2 and popcnt
  bool avx512 = false;  // AVX-512BW, with BMI2 and popcnt
};
MaskForms RunnableMaskForms();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_BYTE_MASKS_H_
