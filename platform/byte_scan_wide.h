// The line scans over blocks of sixteen, thirty-two or sixty-four bytes, written once for every
// width. Each translation unit that includes this file defines QUORBIX_SCAN_TARGET first
// (empty, or a function attribute naming the processor features its form is built for) and
// instantiates the scan for its own vector width. Everything here has internal linkage, and
// only functions carry the wider features, never a whole file: code built for a wider
// processor never stands in for an inline function the narrower forms share.
#ifndef QUORBIX_PLATFORM_BYTE_SCAN_WIDE_H_
#define QUORBIX_PLATFORM_BYTE_SCAN_WIDE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_scan.h"

#ifndef QUORBIX_SCAN_TARGET
#error "define QUORBIX_SCAN_TARGET before including byte_scan_wide.h"
#endif

namespace platform {

// The forms built into the program besides the plain one: SSE2 (byte_scan.cc), AVX2
// (byte_scan_avx2.cc) and AVX-512BW (byte_scan_avx512.cc).
bool ScanLineSse2(std::string_view bytes, const BytePairs& pairs, LineFacts* out);
bool ScanLineAvx2(std::string_view bytes, const BytePairs& pairs, LineFacts* out);
std::size_t PassLinesSse2(std::string_view bytes, const BytePairs& pairs, std::string_view start,
                          std::size_t most, bool entries, std::size_t* lines,
                          const FieldTest* test);
std::size_t PassLinesAvx2(std::string_view bytes, const BytePairs& pairs, std::string_view start,
                          std::size_t most, bool entries, std::size_t* lines,
                          const FieldTest* test);
std::size_t ScanLinesSse2(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                          LineSpan* out);
std::size_t ScanLinesAvx2(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                          LineSpan* out);
bool ScanLineAvx512(std::string_view bytes, const BytePairs& pairs, LineFacts* out);
std::size_t ScanLinesAvx512(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                            LineSpan* out);
std::size_t PassLinesAvx512(std::string_view bytes, const BytePairs& pairs,
                            std::string_view start, std::size_t most, bool entries,
                            std::size_t* lines, const FieldTest* test);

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

// The last field of the line ending at end (a carriage return) ends with the continuation mark
// "*", blanks after it aside. The line holds four commas, so the look back stops inside it.
inline bool EndsWithMark(const char* data, std::size_t end) {
  std::size_t k = end - 1;
  while (data[k] == ' ') --k;
  return data[k] == '*';
}

// The same n bytes at a and at b, eight at a time where there are as many.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    uint64_t x, y;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      __builtin_memcpy(&x, a + i, 8);
      __builtin_memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    __builtin_memcpy(&x, a + n - 8, 8);  // the last eight, overlapping the ones before
    __builtin_memcpy(&y, b + n - 8, 8);
    return x == y;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The first field last asked about in one pass, and the answer; a line with the same bytes
// there has the same answer.
struct FieldMemo {
  const char* field = nullptr;
  std::size_t size = 0;
  bool passable = false;
};

// The test's answer for the first field of size bytes at field.
inline bool FieldPassable(const FieldTest& test, const char* field, std::size_t size,
                          FieldMemo* memo) {
  if (memo->field == nullptr || size != memo->size || !SameBytes(field, memo->field, size)) {
    memo->passable = test.passable(test.context, std::string_view(field, size));
    memo->field = field;
    memo->size = size;
  }
  return memo->passable;
}

// The lines passed over one at a time from pos on, count of them (or of entries) passed
// already, the entry looked at beginning at entry.
inline std::size_t PassLinesRest(std::string_view bytes, std::size_t pos, std::size_t entry,
                                 std::size_t count, const BytePairs& pairs,
                                 std::string_view start, std::size_t most, bool entries,
                                 std::size_t* lines, const FieldTest* test, FieldMemo* memo) {
  const char* const data = bytes.data();
  while (count < most) {
    LineFacts facts;
    if (!ScanLineRest(bytes.substr(pos), 0, 0, false, pairs, &facts) || facts.pair) break;
    if (!bytes.substr(pos, facts.end).starts_with(start)) break;
    if (test != nullptr && !FieldPassable(*test, data + pos, facts.commas[0], memo)) break;
    const std::size_t end = pos + facts.end;
    if (end + 1 >= bytes.size()) break;
    pos = end + 1 + (data[end + 1] == '\n' ? 1 : 0);
    if (entries && EndsWithMark(data, end)) continue;  // the entry goes on in the next line
    entry = pos;
    ++count;
  }
  *lines = count;
  return entry;
}

// The lines scanned one at a time from pos on, count of them found already.
inline std::size_t ScanLinesRest(std::string_view bytes, std::size_t pos, std::size_t count,
                                 const BytePairs& pairs, std::size_t most, LineSpan* out) {
  const char* const data = bytes.data();
  while (count < most) {
    LineSpan& span = out[count];
    if (!ScanLineRest(bytes.substr(pos), 0, 0, false, pairs, &span.facts)) break;
    const std::size_t end = pos + span.facts.end;
    if (end + 1 >= bytes.size()) break;
    span.start = pos;
    span.length = span.facts.end + 1 + (data[end + 1] == '\n' ? 1 : 0);
    pos += span.length;
    ++count;
  }
  return count;
}

// One block of bytes at a time: masks of the carriage returns, the commas, the four refused
// bytes and the starts of the pairs (each block compared with itself shifted by one byte, so a
// pair across two blocks is found too). Vec supplies kWidth, Load, Eq, Or, And, Mask.
template <typename Vec>
QUORBIX_SCAN_TARGET inline bool ScanLineWide(std::string_view bytes, const BytePairs& pairs,
                                             LineFacts* out) {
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

// The masks of sixty-four bytes from window on (the byte after them must be readable): carriage
// returns, commas, refused bytes and the starts of the pairs.
struct WindowMasks {
  uint64_t returns = 0, commas = 0, refused = 0, starts = 0;
};

template <typename Vec>
QUORBIX_SCAN_TARGET inline WindowMasks MasksAt(const char* data, const BytePairs& pairs) {
  WindowMasks m;
  for (std::size_t b = 0; b < 64; b += Vec::kWidth) {
    const auto block = Vec::Load(data + b);
    m.returns |= Vec::Mask(Vec::Eq(block, '\r')) << b;
    m.commas |= Vec::Mask(Vec::Eq(block, ',')) << b;
    m.refused |= Vec::Mask(Vec::Or(Vec::Or(Vec::Eq(block, '"'), Vec::Eq(block, 0)),
                                   Vec::Or(Vec::Eq(block, '\n'), Vec::Eq(block, 26))))
                 << b;
    if (pairs.count() > 0) {
      const auto next = Vec::Load(data + b + 1);
      auto found = Vec::And(Vec::Eq(block, pairs.first(0)), Vec::Eq(next, pairs.second(0)));
      for (int k = 1; k < pairs.count(); ++k) {
        found = Vec::Or(found, Vec::And(Vec::Eq(block, pairs.first(k)),
                                        Vec::Eq(next, pairs.second(k))));
      }
      m.starts |= Vec::Mask(found) << b;
    }
  }
  return m;
}

// Many lines in one pass: masks of the carriage returns, commas, refused bytes and pair starts
// for sixty-four bytes at a time, then each line that ends there tested on its bits alone (and,
// kTested, on its first field: test is then set). The form without a test keeps nothing for it.
template <typename Vec, bool kTested>
QUORBIX_SCAN_TARGET inline std::size_t PassLinesWide(std::string_view bytes,
                                                     const BytePairs& pairs,
                                                     std::string_view start, std::size_t most,
                                                     bool entries, std::size_t* lines,
                                                     const FieldTest* test) {
  constexpr std::size_t kWindow = 64;
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t pos = 0;    // the start of the line looked at
  std::size_t entry = 0;  // the start of the entry it belongs to (the line, without entries)
  std::size_t count = 0;  // lines (or entries) passed over
  int commas = 0;         // commas of the line looked at, in the windows before this one
  std::size_t first_comma = 0;  // the position of its first comma, once commas > 0
  FieldMemo memo;
  // Each window needs the byte after it: the second byte of a pair, the line feed after a
  // carriage return.
  for (std::size_t window = 0; count < most && window + kWindow + 1 <= size; window += kWindow) {
    const WindowMasks m = MasksAt<Vec>(data + window, pairs);
    const uint64_t returns = m.returns, comma_bits = m.commas, refused = m.refused,
                   starts = m.starts;
    for (;;) {
      const std::size_t from = pos > window ? pos - window : 0;
      if (from >= kWindow) break;  // the line begins in the next window
      const uint64_t here = ~uint64_t{0} << from;
      const uint64_t ends = returns & here;
      if (ends == 0) {  // the line runs on into the next window
        if ((refused & here) != 0 || (starts & here) != 0) {
          *lines = count;
          return entry;
        }
        if (kTested && commas == 0 && (comma_bits & here) != 0) {
          first_comma = window + static_cast<std::size_t>(__builtin_ctzll(comma_bits & here));
        }
        commas += Vec::Count(comma_bits & here);
        break;
      }
      const int e = __builtin_ctzll(ends);
      const uint64_t line = here & ((uint64_t{1} << e) - 1);  // from the start to the return
      if (kTested && commas == 0 && (comma_bits & line) != 0) {
        first_comma = window + static_cast<std::size_t>(__builtin_ctzll(comma_bits & line));
      }
      commas += Vec::Count(comma_bits & line);
      const std::size_t end = window + static_cast<std::size_t>(e);
      // A pair must lie wholly inside the line: both of its bytes' bits in it.
      if ((refused & line) != 0 || (starts & line & (line >> 1)) != 0 ||
          commas != LineFacts::kCommas || end - pos < start.size() ||
          std::char_traits<char>::compare(data + pos, start.data(), start.size()) != 0 ||
          (kTested && !FieldPassable(*test, data + pos, first_comma - pos, &memo))) {
        *lines = count;
        return entry;
      }
      pos = end + 1 + (data[end + 1] == '\n' ? 1 : 0);
      commas = 0;
      if (entries && EndsWithMark(data, end)) continue;  // the entry goes on in the next line
      entry = pos;
      if (++count == most) {
        *lines = count;
        return entry;
      }
    }
  }
  return PassLinesRest(bytes, pos, entry, count, pairs, start, most, entries, lines, test, &memo);
}

// ScanLines sixty-four bytes at a time: each line's commas taken from the mask bits.
template <typename Vec>
QUORBIX_SCAN_TARGET inline std::size_t ScanLinesWide(std::string_view bytes,
                                                     const BytePairs& pairs, std::size_t most,
                                                     LineSpan* out) {
  constexpr std::size_t kWindow = 64;
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t pos = 0;    // the start of the line looked at
  std::size_t count = 0;  // lines found
  int commas = 0;         // commas of the line looked at, so far
  bool pair = false;      // a pair in it, so far
  for (std::size_t window = 0; count < most && window + kWindow + 1 <= size; window += kWindow) {
    const WindowMasks m = MasksAt<Vec>(data + window, pairs);
    for (;;) {
      const std::size_t from = pos > window ? pos - window : 0;
      if (from >= kWindow) break;  // the line begins in the next window
      const uint64_t here = ~uint64_t{0} << from;
      const uint64_t ends = m.returns & here;
      const uint64_t line =
          ends == 0 ? here : here & ((uint64_t{1} << __builtin_ctzll(ends)) - 1);
      if ((m.refused & line) != 0) return count;
      LineSpan& span = out[count];
      for (uint64_t found = m.commas & line; found != 0; found &= found - 1) {
        if (commas == LineFacts::kCommas) return count;
        span.facts.commas[commas++] =
            window + static_cast<std::size_t>(__builtin_ctzll(found)) - pos;
      }
      if (ends == 0) {  // the line runs on into the next window
        pair = pair || (m.starts & line) != 0;
        break;
      }
      // A pair must lie wholly inside the line: both of its bytes' bits in it.
      pair = pair || (m.starts & line & (line >> 1)) != 0;
      if (commas != LineFacts::kCommas) return count;
      const std::size_t end = window + static_cast<std::size_t>(__builtin_ctzll(ends));
      span.start = pos;
      span.facts.end = end - pos;
      span.facts.pair = pair;
      span.length = end + 1 + (data[end + 1] == '\n' ? 1 : 0) - pos;
      pos += span.length;
      commas = 0;
      pair = false;
      if (++count == most) return count;
    }
  }
  return ScanLinesRest(bytes, pos, count, pairs, most, out);
}

}  // namespace
}  // namespace platform

// The entry points of one form (ScanLineSse2, ScanLinesSse2, PassLinesSse2, ...): the scans
// above instantiated for Vec, inside namespace platform.
#define QUORBIX_SCAN_FORM(Name, Vec)                                                          \
  QUORBIX_SCAN_TARGET bool ScanLine##Name(std::string_view bytes, const BytePairs& pairs,      \
                                          LineFacts* out) {                                   \
    return ScanLineWide<Vec>(bytes, pairs, out);                                              \
  }                                                                                           \
  QUORBIX_SCAN_TARGET std::size_t ScanLines##Name(std::string_view bytes,                     \
                                                  const BytePairs& pairs, std::size_t most,   \
                                                  LineSpan* out) {                            \
    return ScanLinesWide<Vec>(bytes, pairs, most, out);                                       \
  }                                                                                           \
  QUORBIX_SCAN_TARGET std::size_t PassLines##Name(std::string_view bytes,                     \
                                                  const BytePairs& pairs,                     \
                                                  std::string_view start, std::size_t most,   \
                                                  bool entries, std::size_t* lines,           \
                                                  const FieldTest* test) {                    \
    return test != nullptr                                                                    \
               ? PassLinesWide<Vec, true>(bytes, pairs, start, most, entries, lines, test)     \
               : PassLinesWide<Vec, false>(bytes, pairs, start, most, entries, lines, test);   \
  }

#endif  // QUORBIX_PLATFORM_BYTE_SCAN_WIDE_H_
