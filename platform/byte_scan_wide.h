// The line scan over blocks of sixteen or thirty-two bytes, written once for both widths. Each
// translation unit that includes this file defines QUORBIX_SCAN_TARGET first (empty, or a
// function attribute naming the processor features its form is built for) and instantiates
// the scan for its own vector width. Everything here has internal linkage, and only functions
// carry the wider features, never a whole file: code built for a wider processor never stands
// in for an inline function the narrower forms share.
#ifndef QUORBIX_PLATFORM_BYTE_SCAN_WIDE_H_
#define QUORBIX_PLATFORM_BYTE_SCAN_WIDE_H_

#include <cstdint>
#include <string_view>

#include "platform/byte_scan.h"

#ifndef QUORBIX_SCAN_TARGET
#error "define QUORBIX_SCAN_TARGET before including byte_scan_wide.h"
#endif

namespace platform {

// The forms built into the program besides the plain one (byte_scan.cc, byte_scan_avx2.cc).
bool ScanLineSse2(std::string_view bytes, const BytePairs& pairs, LineFacts* out);
bool ScanLineAvx2(std::string_view bytes, const BytePairs& pairs, LineFacts* out);

namespace {

// The scan from pos on, one byte at a time, with commas commas already seen and pair already
// known; the plain form, and the end of the wide forms where fewer than a block's bytes remain.
inline bool ScanLineRest(std::string_view bytes, std::size_t pos, int commas, bool pair,
                         const BytePairs& pairs, LineFacts* out) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  for (std::size_t i = pos; i < size; ++i) {
    const char c = data[i];
    if (c == '\r') {
      if (commas != LineFacts::kCommas) return false;
      out->end = i;
      out->pair = pair;
      return true;
    }
    if (c == ',') {
      if (commas == LineFacts::kCommas) return false;
      out->commas[commas++] = i;
    } else if (c == '"' || c == 0 || c == '\n' || c == 26) {
      return false;
    }
    if (!pair && i + 1 < size) {
      for (int k = 0; k < pairs.count(); ++k) {
        if (c == pairs.first(k) && data[i + 1] == pairs.second(k)) pair = true;
      }
    }
  }
  return false;
}

// One block of bytes at a time: masks of the carriage returns, the commas, the four refused
// bytes and the starts of the pairs (each block compared with itself shifted by one byte, so a
// pair across two blocks is found too). Vec supplies kWidth, Load, Eq, Or, And, Mask.
template <typename Vec>
QUORBIX_SCAN_TARGET inline bool ScanLineWide(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t pos = 0;
  int commas = 0;
  bool pair = false;
  while (pos + Vec::kWidth + 1 <= size) {
    const auto block = Vec::Load(data + pos);
    const uint64_t returns = Vec::Mask(Vec::Eq(block, '\r'));
    const uint64_t refused =
        Vec::Mask(Vec::Or(Vec::Or(Vec::Eq(block, '"'), Vec::Eq(block, 0)),
                          Vec::Or(Vec::Eq(block, '\n'), Vec::Eq(block, 26))));
    // The bits before the first carriage return: the rest of the block is another line.
    const uint64_t line =
        returns != 0 ? (uint64_t{1} << __builtin_ctzll(returns)) - 1 : Vec::kAllBits;
    if ((refused & line) != 0) return false;
    for (uint64_t found = Vec::Mask(Vec::Eq(block, ',')) & line; found != 0; found &= found - 1) {
      if (commas == LineFacts::kCommas) return false;
      out->commas[commas++] = pos + static_cast<std::size_t>(__builtin_ctzll(found));
    }
    if (!pair && pairs.count() > 0) {
      const auto next = Vec::Load(data + pos + 1);
      auto starts = Vec::And(Vec::Eq(block, pairs.first(0)), Vec::Eq(next, pairs.second(0)));
      for (int k = 1; k < pairs.count(); ++k) {
        starts = Vec::Or(starts, Vec::And(Vec::Eq(block, pairs.first(k)),
                                          Vec::Eq(next, pairs.second(k))));
      }
      // A pair must end before the carriage return: its start at most two bytes before it.
      pair = (Vec::Mask(starts) & (returns != 0 ? line >> 1 : line)) != 0;
    }
    if (returns != 0) {
      if (commas != LineFacts::kCommas) return false;
      out->end = pos + static_cast<std::size_t>(__builtin_ctzll(returns));
      out->pair = pair;
      return true;
    }
    pos += Vec::kWidth;
  }
  return ScanLineRest(bytes, pos, commas, pair, pairs, out);
}

}  // namespace
}  // namespace platform

#endif  // QUORBIX_PLATFORM_BYTE_SCAN_WIDE_H_
