// The wider forms of byte_mask_forms.h: a window's masks made from blocks of Blocks::kWidth
// bytes, written once for every processor's blocks. The loops must be built for the features of
// the blocks they run on, and a template cannot take those from its parameter; so, as the line
// scans over them are, they take them from the translation unit that includes this file:
// QUORBIX_MASK_TARGET is defined first (QUORBIX_TARGET_AVX2, ... or nothing for SSE2), and the
// unit uses BlockForm only with the blocks of that target. Everything here has internal linkage,
// so the same template built for two targets in two units never meets.
#ifndef QUORBIX_PLATFORM_BYTE_MASK_BLOCKS_H_
#define QUORBIX_PLATFORM_BYTE_MASK_BLOCKS_H_

#include <cstddef>
#include <cstdint>

#include "platform/byte_mask_forms.h"
#include "platform/byte_masks.h"

#ifndef QUORBIX_MASK_TARGET
#error "define QUORBIX_MASK_TARGET before including byte_mask_blocks.h"
#endif

#if defined(__x86_64__)

namespace platform {
namespace {

template <typename Blocks>
struct BlockForm : Blocks {
  using Block = typename Blocks::Block;

  // The bytes wanted, each spread over a whole block.
  struct Prepared {
    Block each[MaskBytes::kEach];
    Block shared[MaskBytes::kShared];
    bool marks;
    Block mark[MaskBytes::kMarks];
    int pairs;
    Block first[MaskBytes::kPairs];
    Block second[MaskBytes::kPairs];
  };

  QUORBIX_MASK_TARGET static Prepared Prepare(const MaskBytes& wanted) {
    Prepared p;
    for (int k = 0; k < MaskBytes::kEach; ++k) p.each[k] = Blocks::Splat(wanted.each[k]);
    for (int k = 0; k < MaskBytes::kShared; ++k) p.shared[k] = Blocks::Splat(wanted.shared[k]);
    p.marks = wanted.marks;
    for (int k = 0; k < MaskBytes::kMarks; ++k) p.mark[k] = Blocks::Splat(wanted.mark[k]);
    p.pairs = wanted.pairs;
    for (int k = 0; k < wanted.pairs; ++k) {
      p.first[k] = Blocks::Splat(wanted.first[k]);
      p.second[k] = Blocks::Splat(wanted.second[k]);
    }
    return p;
  }

  // The masks of a window, block by block, each block compared with the block one byte on for
  // the pairs. The shared bytes are joined before they become bits.
  QUORBIX_MASK_TARGET static WindowMasks Window(const char* at, const Prepared& p) {
    static_assert(MaskBytes::kEach == 3 && MaskBytes::kShared == 3 && MaskBytes::kMarks == 2);
    using B = Blocks;
    uint64_t each0 = 0, each1 = 0, each2 = 0, shared = 0, marked = 0, starts = 0;
#pragma GCC unroll 4
    for (std::size_t b = 0; b < kMaskWindow; b += B::kWidth) {
      const auto block = B::Load(at + b);
      each0 |= B::Bits(B::Eq(block, p.each[0])) << b;
      each1 |= B::Bits(B::Eq(block, p.each[1])) << b;
      each2 |= B::Bits(B::Eq(block, p.each[2])) << b;
      shared |= B::Bits(B::Or(B::Or(B::Eq(block, p.shared[0]), B::Eq(block, p.shared[1])),
                              B::Eq(block, p.shared[2])))
                << b;
      if (p.marks) {
        marked |= B::Bits(B::Or(B::Eq(block, p.mark[0]), B::Eq(block, p.mark[1]))) << b;
      }
      if (p.pairs > 0) {
        const auto next = B::Load(at + b + 1);
        auto found = B::And(B::Eq(block, p.first[0]), B::Eq(next, p.second[0]));
        for (int k = 1; k < p.pairs; ++k) {
          found = B::Or(found, B::And(B::Eq(block, p.first[k]), B::Eq(next, p.second[k])));
        }
        starts |= B::Bits(found) << b;
      }
    }
    return WindowMasks{{each0, each1, each2}, shared, marked, starts, 0};
  }

  // The summary from blocks: the bytes that only matter when present joined into one block of
  // matches (for each[2], compared one byte on, where the byte before it is not each[0]).
  QUORBIX_MASK_TARGET static WindowSummary Summary(const char* at, const Prepared& p) {
    using B = Blocks;
    uint64_t first = 0, either = 0, marked = 0;
    auto odd = B::None();
#pragma GCC unroll 4
    for (std::size_t b = 0; b < kMaskWindow; b += B::kWidth) {
      const auto block = B::Load(at + b);
      const auto next = B::Load(at + b + 1);
      const auto e0 = B::Eq(block, p.each[0]);
      first |= B::Bits(e0) << b;
      either |= B::Bits(B::Or(e0, B::Eq(block, p.each[1]))) << b;
      if (p.marks) {
        marked |= B::Bits(B::Or(B::Eq(block, p.mark[0]), B::Eq(block, p.mark[1]))) << b;
      }
      odd = B::Or(odd, B::Or(B::Or(B::Eq(block, p.shared[0]), B::Eq(block, p.shared[1])),
                             B::Eq(block, p.shared[2])));
      odd = B::Or(odd, B::AndNot(e0, B::Eq(next, p.each[2])));
      for (int k = 0; k < p.pairs; ++k) {
        odd = B::Or(odd, B::And(B::Eq(block, p.first[k]), B::Eq(next, p.second[k])));
      }
    }
    return WindowSummary{first, either, marked, B::Any(odd)};
  }
};

}  // namespace
}  // namespace platform

#endif  // defined(__x86_64__)

#endif  // QUORBIX_PLATFORM_BYTE_MASK_BLOCKS_H_
