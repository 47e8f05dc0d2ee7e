// Byte scanning for the data files' hot loops, sixteen, thirty-two or sixty-four bytes at a time
// where the processor allows. The wide forms are chosen once, at run time, from the features the
// processor reports; every form gives the same answers as the plain byte-at-a-time one.
#ifndef QUORBIX_PLATFORM_BYTE_SCAN_H_
#define QUORBIX_PLATFORM_BYTE_SCAN_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// Up to four two-byte sequences that a line scan looks for (codes a search wants).
class BytePairs {
 public:
  static constexpr int kMax = 4;
  // Adds a pair (one already held counts as added); false when the set is full or a byte is a
  // carriage return (a pair must lie inside a line). A set that refused a pair cannot answer
  // "none of them occurs".
  bool Add(char first, char second);
  int count() const { return count_; }
  char first(int i) const { return first_[i]; }
  char second(int i) const { return second_[i]; }

 private:
  int count_ = 0;
  std::array<char, kMax> first_{};
  std::array<char, kMax> second_{};
};

// What one pass found from the start of some bytes to their first carriage return. Plain data
// that the scans fill in (nothing is set before, so that a pass over many lines costs no
// clearing of its results).
struct LineFacts {
  static constexpr int kCommas = 4;
  std::size_t end;                         // position of the carriage return
  std::array<std::size_t, kCommas> commas;  // positions of the four commas, in order
  bool pair;                               // one of the pairs lies wholly before end
};

// True when the bytes hold a carriage return, exactly four commas before it, and none of the
// bytes '"', 0, 10 (line feed) and 26 before it; then *out says where they are and whether one
// of the pairs occurs (both of its bytes) before the carriage return. False, as soon as it is
// known, otherwise: no carriage return in the bytes, another count of commas, or one of those
// four bytes. *out is unspecified after false.
bool ScanLine(std::string_view bytes, const BytePairs& pairs, LineFacts* out);

// The same, byte by byte: the reference the wide forms are tested against.
bool ScanLinePlain(std::string_view bytes, const BytePairs& pairs, LineFacts* out);

// A line found by ScanLines: where it starts in the bytes, its facts (positions from its own
// start) and its length with the line feed after its carriage return, if any.
struct LineSpan {
  std::size_t start;
  LineFacts facts;
  std::size_t length;
};

// ScanLine for up to most lines in a row, in one pass: stops at the first line ScanLine would
// refuse or whose carriage return has no byte after it within the bytes. Returns the number of
// lines, described in out[0] to out[n - 1].
std::size_t ScanLines(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                      LineSpan* out);
std::size_t ScanLinesPlain(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                           LineSpan* out);

// A caller's test of a line's first field, its bytes before the first comma as they stand
// (blanks included): true when a line with that first field may be passed over. The answer must
// depend on those bytes alone: a pass asks once for each first field that differs from the one
// of the line before.
struct FieldTest {
  bool (*passable)(const void* context, std::string_view field) = nullptr;
  const void* context = nullptr;
};

// Passes over whole lines from the start of the bytes, up to most of them, as long as each is a
// line ScanLine accepts, holds none of the pairs, begins with the bytes of start, has a first
// field that test (when given) finds passable, and has a byte after its carriage return within
// the bytes (a line feed there belongs to the line).
// With entries, a line whose last field ends with "*" (blanks after it aside) goes on into the
// next line as the rest of an entry: such lines are passed over only together with the line
// that ends their entry, and most and the count are of entries. Returns the bytes passed over,
// the line feeds included; *lines gets the number of lines (or entries). Meant for pairs or a
// start that hold something: with neither, every plain line is passed over.
std::size_t PassLines(std::string_view bytes, const BytePairs& pairs, std::string_view start,
                      std::size_t most, bool entries, std::size_t* lines,
                      const FieldTest* test = nullptr);
std::size_t PassLinesPlain(std::string_view bytes, const BytePairs& pairs, std::string_view start,
                           std::size_t most, bool entries, std::size_t* lines,
                           const FieldTest* test);

// Every form this processor can run, the plain one first and the one the scans use last; for
// tests.
using LineScanner = bool (*)(std::string_view, const BytePairs&, LineFacts*);
using LinePasser = std::size_t (*)(std::string_view, const BytePairs&, std::string_view,
                                   std::size_t, bool, std::size_t*, const FieldTest*);
using LinesScanner = std::size_t (*)(std::string_view, const BytePairs&, std::size_t, LineSpan*);
struct ByteScanForm {
  const char* name;
  LineScanner scan_line;
  LinePasser pass_lines;
  LinesScanner scan_lines;
};
std::vector<ByteScanForm> ByteScanForms();

// The stop bytes of an unquoted field: the comma, both line-end bytes, byte 0 and byte 26.
// Bit i is set where data[block + i] is one, for the (up to) sixteen bytes from block on.
inline unsigned StopMask(const char* data, std::size_t size, std::size_t block) {
#if defined(__SSE2__)
  if (block + 16 <= size) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                  _mm_cmpeq_epi8(bytes, _mm_setzero_si128())),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(26))));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  }
#endif
  unsigned mask = 0;
  const std::size_t last = std::min(size, block + 16);
  for (std::size_t i = block; i < last; ++i) {
    const char c = data[i];
    if (c == ',' || c == '\r' || c == '\n' || c == 0 || c == 26) mask |= 1u << (i - block);
  }
  return mask;
}

}  // namespace platform

#endif  // QUORBIX_PLATFORM_BYTE_SCAN_H_
