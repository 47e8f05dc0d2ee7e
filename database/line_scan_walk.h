// The line scans over the masks of sixty-four-byte windows, written once for every processor
// form.
//
// The walk. Every scan here reads its bytes a window at a time (sixty-four bytes from a
// multiple of sixty-four), as bit masks: bit i of a mask stands for byte i of the window and
// says whether it is a carriage return, a comma, a line feed, an odd byte, the first byte of a
// pair. A line's bits are the ones from its start to its carriage return, and the whole walk is:
//
//   for each window:
//     for each line that begins in it or goes on into it:
//       line bits = its bits from its start (or the window's) to its carriage return, or to
//                   the window's end: then the line goes on in the next, carrying its commas
//       refuse the line if its bits hold an odd byte, a line feed or a fifth comma
//       a pair in its bits: ScanLine and ScanLines note it, PassLines refuses the line
//       at its carriage return: refuse the line unless it had four commas, else take it
//       the next line starts after the carriage return (and a line feed right after it)
//
// To refuse a line ends the scan before it (ScanLine answers false); to take it is to note its
// facts (ScanLine, ScanLines) or to pass over it (PassLines, which refuses more: a line without
// the start, a first field the test does not find passable).
//
// PassLines walks line by line only where it must (PassOverLinesOfWindow). Most windows are
// passed over whole: by their summary (a few masks, and whether anything else is there) while
// they hold nothing but plain records (PassPlainWindows), by the key
// that every line's first field begins with while the test's answer holds for it
// (PassKeyedWindows), or by counting a window's separators when every fifth is a carriage return
// (PassOverCountedWindow). A line holding a quote is read by the reader's rules, byte by byte
// over its own masks (ReadQuotedLine).
//
// The words of the scans:
//   form     one processor's way of making a window's masks (plain, SSE2, AVX2, AVX-512BW;
//            platform/byte_mask_forms.h), chosen when the program loads; every form gives the
//            same masks, so every scan the same answers.
//   pairs    the two-byte codes a search wants (BytePairs); a pair "begins" at its first byte,
//            and a line that holds one matters to the search, so a pass stops before it.
//   odd      the bytes a plain line never holds: the quote, byte 0 and byte 26.
//   unit     what a pass counts and its check is made between: a line, or with entries an
//            entry (its lines up to the one whose last field does not end with the
//            continuation mark).
//   check    PassCheck: made before every so many units (the abort check of a scan).
//   due      units of a window passed over whole for which the checks are still to be made:
//            more than the pass was allowed before its next check.
//   Passed   what a pass answers: the bytes it passed over (to the end of its last unit) and
//            the units since the check was last made.
//   key      the bytes every first field of a run of lines begins with, which the test's last
//            answer rests on (FieldKey).
//
// Each translation unit that includes this file defines QUORBIX_LINE_TARGET first (the features
// of the form it builds, from platform/byte_mask_forms.h, or nothing) and instantiates the scans
// with QUORBIX_LINE_FORM. Everything here has internal linkage, and only functions carry the
// wider features: code built for a wider processor never stands in for an inline function the
// narrower forms share.
#ifndef QUORBIX_DATABASE_LINE_SCAN_WALK_H_
#define QUORBIX_DATABASE_LINE_SCAN_WALK_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "database/line_scan.h"
#include "database/record_grammar.h"
#include "platform/byte_mask_forms.h"
#include "platform/byte_masks.h"

#ifndef QUORBIX_LINE_TARGET
#error "define QUORBIX_LINE_TARGET before including line_scan_walk.h"
#endif

namespace database {

// The entry points of every form (line_scan.cc, line_scan_avx2.cc, line_scan_avx512.cc).
#define QUORBIX_DECLARE_LINE_FORM(Name)                                                  \
  bool ScanLine##Name(std::string_view bytes, const BytePairs& pairs, LineFacts* out);   \
  std::size_t ScanLines##Name(std::string_view bytes, const BytePairs& pairs,            \
                              std::size_t most, LineSpan* out);                          \
  Passed PassLines##Name(std::string_view bytes, const LinePass& pass);
QUORBIX_DECLARE_LINE_FORM(Plain)
QUORBIX_DECLARE_LINE_FORM(Sse2)
QUORBIX_DECLARE_LINE_FORM(Avx2)
QUORBIX_DECLARE_LINE_FORM(Avx512)
#undef QUORBIX_DECLARE_LINE_FORM

namespace {

constexpr std::size_t kWindow = platform::kMaskWindow;
constexpr int kCommas = kCommasPerLine;

// The masks a window's bytes get for the grammar: the separators and the line feed apart; the
// quote, byte 0 and byte 26, which a pass over plain lines never goes over, in one.
enum MaskIndex : int { kReturnMask = 0, kCommaMask = 1, kFeedMask = 2 };

static_assert(BytePairs::kMax <= platform::MaskBytes::kPairs);

// With marks, the continuation mark and the blank share a mask: a line that ends without one of
// them before its carriage return ends its entry.
inline platform::MaskBytes GrammarBytes(const BytePairs& pairs, bool marks) {
  platform::MaskBytes wanted;
  wanted.each[kReturnMask] = kLineEnd;
  wanted.each[kCommaMask] = kFieldSeparator;
  wanted.each[kFeedMask] = kLineFeed;
  wanted.shared = {kQuote, kDroppedByte, kEndMark};
  wanted.marks = marks;
  wanted.mark = {kContinuationMark, kBlank};
  wanted.pairs = pairs.count();
  for (int k = 0; k < BytePairs::kMax; ++k) {  // the pairs not held are zero
    wanted.first[k] = pairs.first(k);
    wanted.second[k] = pairs.second(k);
  }
  return wanted;
}

// The grammar's bytes as a form takes them, and as the plain masks at the end take them.
template <typename Form>
struct GrammarMasks {
  QUORBIX_LINE_TARGET explicit GrammarMasks(const BytePairs& pairs, bool marks = false)
      : wanted(GrammarBytes(pairs, marks)), prepared(Form::Prepare(wanted)) {}
  const platform::MaskBytes wanted;
  const typename Form::Prepared prepared;
};

// One window as a line scan sees it.
struct LineMasks {
  uint64_t returns;  // carriage returns
  uint64_t commas;
  uint64_t feeds;    // line feeds
  uint64_t odd;      // quotes, bytes 0 and 26, and the positions past the end
  uint64_t starts;   // first bytes of the pairs
  uint64_t marked;   // continuation marks and blanks, when the grammar asked for them
  // What a plain line may not hold: a line feed (the one after its carriage return is not its
  // own) or an odd byte.
  uint64_t refused() const { return feeds | odd; }
};

template <typename Form>
QUORBIX_LINE_TARGET __attribute__((always_inline)) inline LineMasks MasksAt(
    const char* data, std::size_t size, std::size_t window, const GrammarMasks<Form>& grammar) {
  const platform::WindowMasks m =
      window + kWindow + 1 <= size ? Form::Window(data + window, grammar.prepared)
                                   : platform::PlainWindowMasks(data, size, window, grammar.wanted);
  return LineMasks{m.each[kReturnMask], m.each[kCommaMask], m.each[kFeedMask],
                   m.shared | m.outside, m.starts, m.marked};
}

// The idioms of a walk over window bits. bits != 0 for Lowest, Highest and the ones built on
// them.
inline int Lowest(uint64_t bits) { return __builtin_ctzll(bits); }
inline int Highest(uint64_t bits) { return 63 - __builtin_clzll(bits); }
// The position of the lowest (highest) set bit of a window's bits.
inline std::size_t LowestAt(std::size_t window, uint64_t bits) {
  return window + static_cast<std::size_t>(Lowest(bits));
}
inline std::size_t HighestAt(std::size_t window, uint64_t bits) {
  return window + static_cast<std::size_t>(Highest(bits));
}
// The lowest set bit alone.
inline uint64_t LowestBit(uint64_t bits) { return bits & (~bits + 1); }
// The bits up to and including bit (0 to 63), and up to and including the highest set bit.
inline uint64_t BitsThrough(int bit) { return (uint64_t{2} << bit) - 1; }
inline uint64_t ThroughHighest(uint64_t bits) { return ~uint64_t{0} >> __builtin_clzll(bits); }
// The bits of the line that begins at here's lowest bit, up to its carriage return (the lowest
// of ends), or to the window's end when ends is empty.
inline uint64_t LineBits(uint64_t here, uint64_t ends) {
  return ends == 0 ? here : here & (LowestBit(ends) - 1);
}

// Where the line after the carriage return at end begins: past the line feed after it, if any.
// The byte after end must lie in the bytes.
inline std::size_t LineStartAfter(const char* data, std::size_t end) {
  return end + 1 + (data[end + 1] == kLineFeed ? 1 : 0);
}

// The last field of the line ending at end (a carriage return) ends with the continuation mark,
// blanks after it aside; a quote there closes a quoted field, whose value ends before it. The
// line holds four commas, so the look back stops inside it.
inline bool EndsWithMark(const char* data, std::size_t end) {
  std::size_t k = end - 1;
  while (data[k] == kBlank) --k;
  if (data[k] == kQuote) --k;
  return data[k] == kContinuationMark;
}

// The carriage returns of a window's records (returns, in the window at window) that end units
// when units are entries: those whose line's last field does not end with the continuation
// mark. Only a carriage return whose bit is in after_marks (the bits one past the window's
// marks and blanks, and of whatever else the caller cannot rule out) is looked at.
inline uint64_t ClearContinuedEnds(const char* data, std::size_t window, uint64_t returns,
                                   uint64_t after_marks) {
  uint64_t unit_ends = returns;
  for (uint64_t maybe = returns & after_marks; maybe != 0; maybe &= maybe - 1) {
    if (EndsWithMark(data, LowestAt(window, maybe))) unit_ends &= ~LowestBit(maybe);
  }
  return unit_ends;
}

// The same n bytes at a and at b, eight at a time where there are as many.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    uint64_t x, y;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, a + n - 8, 8);  // the last eight, overlapping the ones before
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The first field last asked about in one pass, the answer, and the bytes it rests on; a field
// that begins with them has the same answer.
struct FieldMemo {
  const char* field = nullptr;
  std::size_t size = 0;     // of the field, when the answer rests on all of it
  std::size_t prefix = 0;   // else the bytes it rests on
  bool whole = true;
  bool passable = false;
};

// The test's answer for the first field of size bytes at field.
__attribute__((always_inline)) inline bool FieldPassable(const FieldTest& test, const char* field,
                                                         std::size_t size,
                          FieldMemo* memo) {
  const bool known = memo->field != nullptr &&
                     (memo->whole ? size == memo->size && SameBytes(field, memo->field, size)
                                  : size >= memo->prefix && SameBytes(field, memo->field, memo->prefix));
  if (!known) {
    const FieldAnswer answer = test.passable(test.context, std::string_view(field, size));
    memo->field = field;
    memo->size = size;
    memo->whole = answer.prefix >= size;
    memo->prefix = memo->whole ? size : answer.prefix;
    memo->passable = answer.passable;
  }
  return memo->passable;
}

// The bytes a first field must begin with to get the memo's answer (the bytes it rests on, or
// the whole field and the comma that closes it), as two words and the bits of them that count,
// so that a line's first sixteen bytes are held against it in a few steps.
struct FieldKey {
  static constexpr std::size_t kMaxBytes = 16;
  const char* bytes = nullptr;
  std::size_t size = 0;
  bool held = false;  // the key is the memo's
  uint64_t word[2] = {0, 0};
  uint64_t counts[2] = {0, 0};

  // Takes the memo's key; false when it holds no answer or one of too many bytes. (The memo's
  // fields are handed on by value: a memo whose address went to a call would live in memory.)
  __attribute__((always_inline)) bool Take(const FieldMemo& memo) {
    return TakeBytes(memo.field, memo.whole ? memo.size + 1 : memo.prefix);
  }
  // The n bytes at field as the key (field null: no answer).
  bool TakeBytes(const char* field, std::size_t n) {
    if (held && bytes == field && size == n) return true;
    held = false;
    if (field == nullptr || n > kMaxBytes) return false;
    bytes = field;
    size = n;
    unsigned char key[kMaxBytes] = {};
    unsigned char mask[kMaxBytes] = {};
    std::memcpy(key, bytes, n);
    std::memset(mask, 0xff, n);
    std::memcpy(word, key, sizeof word);
    std::memcpy(counts, mask, sizeof counts);
    held = true;
    return true;
  }

  // The key's words (one when it holds no more than eight bytes).
  int words() const { return size <= 8 ? 1 : 2; }
  // The bits in which the sixteen bytes from at differ from the key of kWords words.
  template <int kWords = 2>
  __attribute__((always_inline)) uint64_t Differs(const char* at) const {
    uint64_t w[2];
    std::memcpy(w, at, sizeof w);
    if constexpr (kWords == 1) return (w[0] ^ word[0]) & counts[0];
    return ((w[0] ^ word[0]) & counts[0]) | ((w[1] ^ word[1]) & counts[1]);
  }
  __attribute__((always_inline)) bool Begins(const char* at) const { return Differs(at) == 0; }
  // Every position of starts (bits of the sixty-four bytes at at) begins with the key; the
  // sixteen bytes from each may be read.
  template <int kWords>
  __attribute__((always_inline)) bool BeginAll(const char* at, uint64_t starts) const {
    // The first two without a branch (the one position twice when there is one), any more in
    // turn.
    const uint64_t rest = starts & (starts - 1);
    const int first = __builtin_ctzll(starts | (uint64_t{1} << 63));
    const int second = rest != 0 ? __builtin_ctzll(rest) : first;
    uint64_t differ = (Differs<kWords>(at + first) | Differs<kWords>(at + second)) &
                      (starts == 0 ? 0 : ~uint64_t{0});
    for (uint64_t more = rest & (rest - 1); more != 0; more &= more - 1) {
      differ |= Differs<kWords>(at + Lowest(more));
    }
    return differ == 0;
  }
};

// The bits of line (the part of one line in this window; comma_bits its window's commas) that
// lie in field f, between the separators around it, the line having had before commas in the
// windows before. The n-th comma of the part is found by depositing one bit into the commas.
template <typename Form>
QUORBIX_LINE_TARGET inline uint64_t FieldBits(uint64_t line, uint64_t comma_bits, int before,
                                              int f) {
  if (f < before) return 0;  // the field closed in a window before
  const uint64_t commas = comma_bits & line;
  uint64_t bits = line;
  if (f > before) {  // the field begins after a comma of this part
    const uint64_t opening = Form::Deposit(uint64_t{1} << (f - before - 1), commas);
    if (opening == 0) return 0;
    bits &= ~((opening << 1) - 1);
  }
  if (f < kCommas) {  // and ends at the next comma, when it is in this part
    const uint64_t closing = Form::Deposit(uint64_t{1} << (f - before), commas);
    if (closing != 0) bits &= closing - 1;
  }
  return bits;
}

// Bits 0, 5, 10, ... 60: shifted by k, the k-th, (k + 5)-th, ... of a run of separators once
// deposited into them.
constexpr uint64_t kEveryFifth = 0x1084210842108421u;

// Bit i set where an odd number of the bits up to and including i are set.
inline uint64_t PrefixXor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// The separators (commas and carriage returns) of a window from some place on, seps, where the
// record there has had before of them already, every record being four commas then a carriage
// return: the bits of field f, from after the separator that opens it (the carriage return
// before the record, for the first field) to before the one that closes it. open is the place
// the window is looked at from, as a bit.
template <typename Form>
QUORBIX_LINE_TARGET inline uint64_t FieldsOf(uint64_t seps, int before, int f, uint64_t open) {
  const int closing = (f - before + kFieldsPerRecord) % kFieldsPerRecord;
  const int opening = (f - 1 - before + 2 * kFieldsPerRecord) % kFieldsPerRecord;
  const uint64_t closes = Form::Deposit(kEveryFifth << closing, seps);
  const uint64_t opens = Form::Deposit(kEveryFifth << opening, seps);
  // Each field's bits between a toggle at its first byte and one at its closing separator; an
  // empty field's two toggles cancel.
  return PrefixXor((opens << 1) ^ closes ^ (before == f ? open : 0));
}

// A line that holds a quote, read by the reader's rules (see LinePass::quoted).
struct QuotedLine {
  std::size_t end;         // the carriage return that closes the last field
  std::size_t first_end;   // the comma that closes the first field
  bool first_quoted;
  bool pair;
  bool continues;          // the sources field's value ends with the continuation mark
};

// The bytes a quoted line is read by, as masks of sixty-four bytes from any place: quotes,
// byte 26, carriage returns, and the other bytes that stop an unquoted field (commas, line
// feeds, bytes 0), with the pairs.
enum QuotedMaskIndex : int { kQuoteBits = 0, kEndMarkBits = 1, kReturnBits = 2 };

inline platform::MaskBytes QuotedBytes(const BytePairs& pairs) {
  platform::MaskBytes wanted = GrammarBytes(pairs, false);
  wanted.each[kQuoteBits] = kQuote;
  wanted.each[kEndMarkBits] = kEndMark;
  wanted.each[kReturnBits] = kLineEnd;
  wanted.shared = {kFieldSeparator, kLineFeed, kDroppedByte};
  return wanted;
}

template <typename Form>
struct QuotedMasks {
  QUORBIX_LINE_TARGET explicit QuotedMasks(const BytePairs& pairs)
      : wanted(QuotedBytes(pairs)), prepared(Form::Prepare(wanted)) {}
  const platform::MaskBytes wanted;
  const typename Form::Prepared prepared;
};

// Finds the bytes of one kind from a place on, sixty-four bytes of masks at a time; the masks'
// bytes are spread over registers when first asked for (most passes meet no quoted line).
template <typename Form>
class QuotedBits {
 public:
  enum Kind { kQuotes, kEndMarks, kFieldStops, kPairs };

  QUORBIX_LINE_TARGET QuotedBits(const char* data, std::size_t size, const BytePairs& pairs)
      : data_(data), size_(size), pairs_(pairs) {}

  // The first position in [from, limit) holding a byte of the kind; limit when there is none.
  QUORBIX_LINE_TARGET std::size_t Next(Kind kind, std::size_t from, std::size_t limit) {
    while (from < limit && from < size_) {
      if (from < base_ || from >= base_ + kWindow) Load(from);
      const uint64_t bits = Of(kind) >> (from - base_);
      if (bits != 0) {
        const std::size_t at = LowestAt(from, bits);
        return at < limit ? at : limit;
      }
      from = base_ + kWindow;
    }
    return limit;
  }

 private:
  QUORBIX_LINE_TARGET void Load(std::size_t at) {
    if (!masks_) masks_.emplace(pairs_);
    base_ = at;
    m_ = at + kWindow + 1 <= size_ ? Form::Window(data_ + at, masks_->prepared)
                                   : platform::PlainWindowMasks(data_, size_, at, masks_->wanted);
  }
  uint64_t Of(Kind kind) const {
    switch (kind) {
      case kQuotes: return m_.each[kQuoteBits];
      case kEndMarks: return m_.each[kEndMarkBits];
      case kFieldStops: return m_.each[kEndMarkBits] | m_.each[kReturnBits] | m_.shared;
      case kPairs: return m_.starts;
    }
    return 0;
  }

  const char* data_;
  std::size_t size_;
  const BytePairs& pairs_;
  std::optional<QuotedMasks<Form>> masks_;
  std::size_t base_ = ~std::size_t{0} / 2;
  platform::WindowMasks m_{};
};

template <typename Form>
QUORBIX_LINE_TARGET inline bool ReadQuotedLine(const char* data, std::size_t size,
                                               std::size_t pos, const LinePass& pass,
                                               QuotedBits<Form>* bits, QuotedLine* out) {
  using Bits = QuotedBits<Form>;
  std::size_t i = pos;
  bool pair = false;
  for (int f = 0; f < kFieldsPerRecord; ++f) {
    const std::size_t opening = i;  // after the separator before the field
    while (i < size && (data[i] == kBlank || data[i] == kTab)) ++i;
    if (i >= size) return false;
    const bool quoted = data[i] == kQuote;
    std::size_t begin;        // where a pair in the field may begin...
    std::size_t stop;         // ...and end
    std::size_t value_begin;  // the field's value
    std::size_t value_end;
    if (quoted) {
      const std::size_t close = bits->Next(Bits::kQuotes, i + 1, size);
      if (close == size) return false;  // an unclosed quote runs to the end of the file
      begin = value_begin = i + 1;
      stop = value_end = close;
      if (bits->Next(Bits::kEndMarks, begin, stop) != stop) return false;
      i = stop + 1;
      while (i < size && data[i] == kBlank) ++i;
    } else {
      begin = opening;
      value_begin = i;
      i = bits->Next(Bits::kFieldStops, i, size);
      if (i < size && data[i] != kFieldSeparator && data[i] != kLineEnd) return false;
      stop = value_end = i;
      while (value_end > value_begin && data[value_end - 1] == kBlank) --value_end;
    }
    if (i >= size || data[i] != (f < kCommas ? kFieldSeparator : kLineEnd)) return false;
    if (f == 0) {
      out->first_end = i;
      out->first_quoted = quoted;
    }
    if (f == pass.pair_field && !pair && pass.pairs.count() > 0) {
      pair = bits->Next(Bits::kPairs, begin, stop) != stop;
    }
    if (f == kSources) {
      out->continues = value_end > value_begin && data[value_end - 1] == kContinuationMark;
    }
    if (f < kCommas) ++i;
  }
  out->end = i;
  if (i + 1 >= size) return false;  // a line feed may follow in bytes not yet read
  if (pass.pair_field == kWholeLine && pass.pairs.count() > 0 && i > pos) {
    // Both bytes of the pair before the carriage return.
    pair = bits->Next(Bits::kPairs, pos, i - 1) != i - 1;
  }
  out->pair = pair;
  return true;
}

// What a pass carries from one window to the next while it passes over plain windows.
struct PlainRun {
  std::size_t pos;    // the start of the line looked at
  std::size_t entry;  // the start of its entry
  std::size_t count;  // units passed over since the start or the check
  int commas;         // commas of the line looked at, in the windows before
  std::size_t due;    // units of the last window passed over not yet counted: more than the
                      // pass could still take, the check falling among them
  bool quoted_line;   // the walk ended in a line with a quote, run.pos at its start (the
                      // window returned holds it): the pass reads that line by its rules
};

// What a run over plain windows may pass over, beside what its windows hold.
struct PlainWindowsRule {
  int pair_field;    // where a pair matters (kWholeLine: anywhere)
  std::size_t most;  // units the pass may take before the check
  bool checked;      // the pass has a check to make (PassLines' check)
  bool quotes;       // quoted fields may be passed over in plain windows
};

// The windows from window on that lie whole in the bytes (with the byte after them for a pair)
// and need nothing but their masks: no byte 0 or 26, no line feed outside quotes but right
// after a carriage return, every fifth separator outside quotes a carriage return and the
// others commas, no pair beginning where it matters (anywhere, with kWholeLine), and no more
// units ending in them than the pass may still take (with entries, a line ends its entry
// unless its last field ends with the continuation mark: only lines with a mark, a blank or a
// quote before their carriage return are looked at). With quotes, a quote may open a field
// right after a separator or at a line's start and close it before blanks and a separator;
// without, no quote at all (rule.quotes). With rule.checked, a window that holds
// more units ends the walk passed over, its units left due to the caller, which makes the
// checks. The line looked at begins at or before window and holds no quote before it. Returns
// the first window not passed over; run then holds the pass's place.
template <typename Form, bool kEntries>
QUORBIX_LINE_TARGET __attribute__((noinline)) std::size_t PassPlainWindows(
    const char* data, std::size_t size, std::size_t window, const GrammarMasks<Form>& grammar,
    const PlainWindowsRule& rule, PlainRun* run) {
  const bool entries = kEntries;
  const int pair_field = rule.pair_field;
  const std::size_t most = rule.most;
  const bool checked = rule.checked;
  const bool quotes = rule.quotes;
  // The carriage returns that end the last line and the last unit passed over, when the run
  // passed over any: the line feed after each is looked for once, at the end.
  constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t line_end = kNone;
  std::size_t unit_end = kNone;
  std::size_t count = run->count;
  int commas = run->commas;
  // Whether the byte before the window is a carriage return, and a mark, a blank or a closing
  // quote; all ones when the window begins inside quotes; whether the line looked at holds a
  // quote before the window.
  uint64_t return_before = window > 0 && data[window - 1] == kLineEnd ? 1 : 0;
  uint64_t mark_before =
      window > 0 && (data[window - 1] == kContinuationMark || data[window - 1] == kBlank) ? 1 : 0;
  uint64_t inside_before = 0;
  bool line_quoted = false;
  for (; window + kWindow + 1 <= size; window += kWindow) {
    // Most windows hold no odd byte, no pair and no line feed but after a carriage return:
    // their summary says so, and only a window whose summary finds something else (or that
    // begins inside quotes) gets all its masks. A line feed at the window's first byte is
    // looked at here.
    const platform::WindowSummary summary = Form::Summary(data + window, grammar.prepared);
    uint64_t returns = summary.first;
    uint64_t seps = summary.either;
    uint64_t quote_bits = 0;
    uint64_t closes = 0;
    uint64_t inside = inside_before;
    if (data[window] == kLineFeed && return_before == 0 && inside_before == 0) break;
    if (summary.other || inside_before != 0) {
      const platform::WindowMasks m = Form::Window(data + window, grammar.prepared);
      if (m.shared != 0) {
        if (!quotes) break;
        bool all_quotes = true;
        for (uint64_t q = m.shared; q != 0 && all_quotes; q &= q - 1) {
          all_quotes = data[LowestAt(window, q)] == kQuote;
        }
        if (!all_quotes) break;  // a byte 0 or 26
        quote_bits = m.shared;
        inside = PrefixXor(quote_bits) ^ inside_before;  // from an opening quote to its closing
      }
      const uint64_t opens = quote_bits & inside;
      closes = quote_bits & ~inside;
      returns = m.each[kReturnMask] & ~inside;
      seps = (m.each[kCommaMask] | m.each[kReturnMask]) & ~inside;
      const uint64_t feeds = m.each[kFeedMask] & ~inside;
      if ((feeds & ~((returns << 1) | return_before)) != 0) break;
      if (opens != 0) {
        // Right after a separator or a line end, or at the start of the bytes.
        const uint64_t open_before =
            window == 0 || data[window - 1] == kFieldSeparator || data[window - 1] == kLineEnd ||
                    data[window - 1] == kLineFeed
                ? 1
                : 0;
        if ((opens & ~(((seps | feeds) << 1) | open_before)) != 0) break;
      }
      bool closed_well = true;
      for (uint64_t c = closes; c != 0 && closed_well; c &= c - 1) {
        std::size_t j = LowestAt(window, c) + 1;
        while (j < size && data[j] == kBlank) ++j;
        closed_well = j < size && (data[j] == kFieldSeparator || data[j] == kLineEnd);
      }
      if (!closed_well) break;
      if (m.starts != 0 &&
          (pair_field == kWholeLine ||
           (m.starts & FieldsOf<Form>(seps, commas, pair_field, 1)) != 0)) {
        break;
      }
    }
    if (Form::Deposit(kEveryFifth << (kCommas - commas), seps) != returns) break;
    const uint64_t marked = summary.marked | closes;
    const uint64_t unit_ends =
        entries ? ClearContinuedEnds(data, window, returns, (marked << 1) | mark_before) : returns;
    const std::size_t units = static_cast<std::size_t>(Form::Count(unit_ends));
    if (count + units >= most && !checked) break;  // the pass ends inside the window
    // The separators after the last carriage return belong to the line looked at next (all of
    // them, with none, to the one looked at), and so do the quotes.
    const uint64_t through = returns == 0 ? 0 : ThroughHighest(returns);
    const bool quoted_after = (returns == 0 && line_quoted) || (quote_bits & ~through) != 0;
    if (count + units > most && quoted_after) break;  // the caller goes on from a line's start
    line_end = returns == 0 ? line_end : HighestAt(window, returns);
    unit_end = unit_ends == 0 ? unit_end : HighestAt(window, unit_ends);
    commas = (returns == 0 ? commas : 0) + Form::Count(seps & ~through);
    return_before = returns >> 63;
    mark_before = marked >> 63;
    inside_before = inside >> 63 != 0 ? ~uint64_t{0} : 0;
    line_quoted = quoted_after;
    if (count + units > most) {
      run->due = units;
      window += kWindow;
      break;
    }
    count += units;
  }
  if (line_end != kNone) run->pos = LineStartAfter(data, line_end);
  if (unit_end != kNone) run->entry = LineStartAfter(data, unit_end);
  run->count = count;
  run->commas = commas;
  if (line_quoted) {  // back to the start of the line, for the pass to read it whole
    run->quoted_line = true;
    run->commas = 0;
    window = run->pos - run->pos % kWindow;
  }
  return window;
}

// What a pass carries from one window to the next while it passes over lines by their key.
struct KeyedRun {
  std::size_t pos;    // the start of the line looked at
  std::size_t count;  // lines passed over since the start or the check
  std::size_t most;   // lines the pass may pass over before the check
  int commas;         // commas of the line looked at, in the windows before
  // Where the first field of the line looked at ends, when the run stopped at a line of its
  // window that does not begin with the key (the window otherwise one it would pass over) and
  // that field's comma lies in the window; else kNoComma.
  static constexpr std::size_t kNoComma = ~std::size_t{0};
  std::size_t other_key_comma = kNoComma;
};

// The windows from window on that lie whole in the bytes (with the key's bytes after them) and
// whose lines are records and units that begin with the key: from the line looked at on, no odd
// byte, no line feed but right after a carriage return, every fifth separator a carriage return
// and the others commas, and every line that begins in them begins with the key. The line
// looked at begins in window, or before it with the key. The check is made before every line
// the pass was not allowed (without one, fewer lines end in a window than the pass may still
// take). In the window where a line does not begin with the key, the lines before it are
// passed over too. Returns the first window not wholly passed over; run then holds the pass's
// place.
template <typename Form, int kWords>
QUORBIX_LINE_TARGET __attribute__((noinline)) std::size_t PassKeyedWindows(
    const char* data, std::size_t size, std::size_t window, const GrammarMasks<Form>& grammar,
    const FieldKey& key, const PassCheck& check, KeyedRun* run) {
  const FieldKey k = key;
  constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t last_end = kNone;  // the last carriage return passed over
  int commas = run->commas;
  std::size_t most = run->most;
  std::size_t room = most - run->count;  // lines the pass may still take before the check
  uint64_t after_return = 0;  // bit 0: the byte before the window is a carriage return
  uint64_t carried = 0;       // bit 0: a line begins there, after a line feed
  std::size_t w = window;
  // Passes over the n lines that end in the window, the check made before each one the pass
  // was not allowed: false when there is no check and the pass may not take them all.
  const auto take = [&](std::size_t n) {
    if (n >= room) {
      if (check.before == nullptr) return false;
      while (n > room) {
        n -= room;
        most = check.before(check.context);
        room = most;
      }
    }
    room -= n;
    return true;
  };
  // The window at w from the bits of here on, a line beginning at open (if set): false when it
  // is not wholly passed over.
  const auto pass_window = [&](uint64_t here, uint64_t open)
                               QUORBIX_LINE_TARGET __attribute__((always_inline)) {
    const LineMasks m = MasksAt<Form>(data, size, w, grammar);
    const uint64_t returns = m.returns & here;
    const uint64_t feeds = m.feeds & here;
    const uint64_t seps = (m.commas & here) | returns;
    const uint64_t after = (returns << 1) | after_return;
    const uint64_t fed = after & feeds;  // line feeds after carriage returns
    if (((m.odd & here) | (feeds & ~after)) != 0 ||
        Form::Deposit(kEveryFifth << (kCommas - commas), seps) != returns) {
      return false;
    }
    const uint64_t starts = (after & ~feeds) | (fed << 1) | carried | open;
    if (!k.BeginAll<kWords>(data + w, starts)) {
      // The first line without the key: the lines that end before it are passed over.
      uint64_t other = starts;
      while (k.Begins(data + LowestAt(w, other))) other &= other - 1;
      const int at = Lowest(other);
      const uint64_t before = returns & ((uint64_t{1} << at) - 1);
      if (!take(static_cast<std::size_t>(Form::Count(before)))) return false;
      if (before != 0) last_end = HighestAt(w, before);
      commas = 0;
      const uint64_t first_commas = m.commas & ~((uint64_t{1} << at) - 1);
      run->pos = w + static_cast<std::size_t>(at);
      run->other_key_comma = first_commas != 0 ? LowestAt(w, first_commas) : kNone;
      return false;
    }
    if (!take(static_cast<std::size_t>(Form::Count(returns)))) return false;
    if (returns != 0) {
      const int last = Highest(returns);
      last_end = w + static_cast<std::size_t>(last);
      commas = Form::Count(seps & ~BitsThrough(last));
    } else {
      commas += Form::Count(seps);
    }
    after_return = returns >> 63;
    carried = fed >> 63;
    return true;
  };
  const std::size_t pos = run->pos;
  if (w + kWindow + FieldKey::kMaxBytes <= size &&
      pass_window(pos >= window ? ~uint64_t{0} << (pos - window) : ~uint64_t{0},
                  pos >= window ? uint64_t{1} << (pos - window) : 0)) {
    for (w += kWindow; w + kWindow + FieldKey::kMaxBytes <= size && pass_window(~uint64_t{0}, 0);
         w += kWindow) {
    }
  }
  if (run->other_key_comma == kNone && last_end != kNone) {
    run->pos = LineStartAfter(data, last_end);
  }
  run->count = most - room;
  run->most = most;
  run->commas = commas;
  return w;
}

// Where a pass over lines stands between one stretch of its walk and the next.
struct WalkPlace {
  std::size_t pos = 0;          // the start of the line looked at
  std::size_t entry = 0;        // the start of the entry it belongs to (the line, without entries)
  std::size_t count = 0;        // units passed over since the start or the check
  std::size_t most = 0;         // units the pass may pass over before the check
  int commas = 0;               // commas of the line looked at, in the windows before this one
  std::size_t first_comma = 0;  // the position of its first comma, once commas > 0
  // The start of a line with a quote that the plain windows left to be read whole.
  std::size_t quoted_line = ~std::size_t{0};
  Passed passed() const { return Passed{entry, count}; }
};

// How a stretch of the walk over one window left it.
enum class Went {
  kOn,          // the window is still to be walked line by line
  kNextWindow,  // the window is passed over: on with the next one
  kEnded,       // the pass ends where the place says
};

// Many lines in one pass over the masks of sixty-four bytes at a time: each line that ends in a
// window is tested on its bits alone (and, kTested, on its first field: pass.test is then set;
// kQuoted: pass.quoted is set). Each window goes to the first of these that takes it: the
// plain windows' run, the keyed windows' run, the window counted at once, the window line by
// line (the walk in the overview at the top of this file).
template <typename Form, bool kTested, bool kQuoted>
class LinesWalk {
 public:
  QUORBIX_LINE_TARGET __attribute__((always_inline)) LinesWalk(
      std::string_view bytes, const LinePass& pass, const GrammarMasks<Form>& grammar,
      QuotedBits<Form>* quoted_bits, FieldKey* key)
      : data_(bytes.data()),
        size_(bytes.size()),
        pass_(pass),
        grammar_(grammar),
        quoted_bits_(*quoted_bits),
        key_(*key),
        start_(pass.start),
        pair_field_(pass.pair_field),
        entries_(pass.entries),
        plain_quotes_(PlainQuotes(pass)),
        by_field_(pass.pair_field != kWholeLine),
        keyable_(kTested && !pass.entries && pass.start.empty() && pass.pairs.count() == 0) {
    at_.most = pass.most;
  }

  QUORBIX_LINE_TARGET __attribute__((always_inline)) Passed Walk() {
    for (std::size_t window = 0;; window += kWindow) {
      if (at_.pos >= window + kWindow) window = at_.pos - at_.pos % kWindow;
      if (PassOverPlainWindows(&window)) continue;
      if (!PassOverKeyedWindows(&window)) return at_.passed();
      const LineMasks m = MasksAt<Form>(data_, size_, window, grammar_);
      const Went went = PassOverCountedWindow(window, m);
      if (went == Went::kEnded) return at_.passed();
      if (went == Went::kNextWindow) continue;
      if (!PassOverLinesOfWindow(window, m)) return at_.passed();
    }
  }

 private:
  // Quoted fields are passed over in plain windows too, unless a pair could begin at a quote or
  // at a blank after one (the windows' field bits hold both).
  static bool PlainQuotes(const LinePass& pass) {
    bool plain_quotes = kQuoted;
    for (int k = 0; k < pass.pairs.count(); ++k) {
      if (pass.pairs.first(k) == kQuote || pass.pairs.first(k) == kBlank) plain_quotes = false;
    }
    return plain_quotes;
  }

  // The unit that ends at the place is passed over: false when the pass ends there or before
  // it (before: the check was not allowed to be made; there: it was the last the pass could
  // take without one).
  QUORBIX_LINE_TARGET __attribute__((always_inline)) bool TakeUnit() {
    if (at_.count == at_.most) {
      if (pass_.check.before == nullptr) return false;
      at_.most = pass_.check.before(pass_.check.context);
      at_.count = 0;
    }
    at_.entry = at_.pos;
    ++at_.count;
    return at_.count != at_.most || pass_.check.before != nullptr;
  }

  // The plain windows from *window on, when the line looked at begins there (with no test and
  // no start): true when the walk goes on with the window after the last one passed over.
  QUORBIX_LINE_TARGET __attribute__((always_inline)) bool PassOverPlainWindows(
      std::size_t* window) {
    if (kTested || !start_.empty() || at_.pos > *window || at_.pos == at_.quoted_line) {
      return false;
    }
    PlainRun run{at_.pos, at_.entry, at_.count, at_.commas, 0, false};
    const PlainWindowsRule rule{pair_field_, at_.most, pass_.check.before != nullptr,
                                plain_quotes_};
    *window = entries_
                  ? PassPlainWindows<Form, true>(data_, size_, *window, grammar_, rule, &run)
                  : PassPlainWindows<Form, false>(data_, size_, *window, grammar_, rule, &run);
    at_.pos = run.pos;
    at_.entry = run.entry;
    at_.count = run.count;
    at_.commas = run.commas;
    if (run.quoted_line) at_.quoted_line = at_.pos;
    if (run.due == 0) return false;
    // The window before is passed over: its units after the ones the pass could take, with a
    // check before each run of them that the check allows.
    std::size_t left = run.due - (at_.most - at_.count);
    do {
      at_.most = pass_.check.before(pass_.check.context);
      at_.count = left < at_.most ? left : at_.most;  // not std::min: no address of a member
      left -= at_.count;
    } while (left > 0);
    *window -= kWindow;  // on with the window after it
    return true;
  }

  // Whole windows at a time while the last answer was passable and every line that begins in
  // them (and the one looked at) begins with its key; a line with another first field in such
  // a window is asked about there, and the run goes on with its answer when passable. False
  // when the pass ends at that line.
  QUORBIX_LINE_TARGET __attribute__((always_inline)) bool PassOverKeyedWindows(
      std::size_t* window) {
    while (keyable_ && memo_.passable && key_.Take(memo_) &&
           at_.pos + FieldKey::kMaxBytes <= size_ &&
           (at_.pos >= *window || key_.Begins(data_ + at_.pos))) {
      KeyedRun run{at_.pos, at_.count, at_.most, at_.commas};
      const std::size_t w =
          key_.words() == 1
              ? PassKeyedWindows<Form, 1>(data_, size_, *window, grammar_, key_, pass_.check, &run)
              : PassKeyedWindows<Form, 2>(data_, size_, *window, grammar_, key_, pass_.check, &run);
      at_.pos = run.pos;
      at_.entry = at_.pos;  // every line a unit
      at_.count = run.count;
      at_.most = run.most;
      at_.commas = run.commas;
      if (at_.commas > 0 && at_.pos < w) {  // the line's first comma lies in the windows passed
        at_.first_comma = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(data_ + at_.pos, kFieldSeparator, w - at_.pos)) -
            data_);
      }
      *window = w;
      if (run.other_key_comma == KeyedRun::kNoComma) break;
      if (!FieldPassable(*pass_.test, data_ + at_.pos, run.other_key_comma - at_.pos, &memo_)) {
        return false;
      }
    }
    return true;
  }

  // Without a start, all the records that end in a full window are passed over at once by
  // counting its separators, when from the line looked at on it holds no odd byte and no line
  // feed but those after carriage returns, every fifth separator is a carriage return and the
  // others commas, and no pair begins where it matters; the test, when there is one, is asked
  // of each first field in turn. kOn when the window is not such a one.
  QUORBIX_LINE_TARGET __attribute__((always_inline)) Went PassOverCountedWindow(
      std::size_t window, const LineMasks& m) {
    if (!start_.empty() || window + kWindow + 1 > size_ || at_.pos >= window + kWindow) {
      return Went::kOn;
    }
    const std::size_t from = at_.pos > window ? at_.pos - window : 0;
    const uint64_t open = uint64_t{1} << from;
    const uint64_t here = ~(open - 1);
    const uint64_t returns = m.returns & here;
    const uint64_t seps = (m.commas & here) | returns;
    const uint64_t starts = m.starts & here;
    const bool counted =
        ((m.odd | (m.feeds & ~(m.returns << 1))) & here) == 0 &&
        Form::Deposit(kEveryFifth << (kCommas - at_.commas), seps) == returns &&
        (starts == 0 ||
         (by_field_ && (starts & FieldsOf<Form>(seps, at_.commas, pair_field_, open)) == 0));
    if (!counted) return Went::kOn;
    // The commas that close first fields, in order.
    uint64_t first_commas =
        kTested
            ? Form::Deposit(kEveryFifth << ((kCommas - at_.commas + 1) % kFieldsPerRecord), seps)
            : 0;
    // Without a test, the records that end units, fewer than the pass may still take, all at
    // once. Only a line with a mark or a blank before its carriage return (or whose carriage
    // return opens the window) may go on into the next.
    const uint64_t unit_ends = !kTested && entries_
                                   ? ClearContinuedEnds(data_, window, returns, (m.marked << 1) | 1)
                                   : returns;
    const bool at_once = !kTested && returns != 0 &&
                         at_.count + static_cast<std::size_t>(Form::Count(unit_ends)) < at_.most;
    if (at_once) {
      at_.pos = LineStartAfter(data_, HighestAt(window, returns));
      if (unit_ends != 0) at_.entry = LineStartAfter(data_, HighestAt(window, unit_ends));
      at_.count += static_cast<std::size_t>(Form::Count(unit_ends));
    }
    for (uint64_t ends = at_once ? 0 : returns; ends != 0; ends &= ends - 1) {
      if (kTested) {
        if (at_.commas == 0) {
          at_.first_comma = LowestAt(window, first_commas);
          first_commas &= first_commas - 1;
        }
        if (!FieldPassable(*pass_.test, data_ + at_.pos, at_.first_comma - at_.pos, &memo_)) {
          return Went::kEnded;
        }
        at_.commas = 0;
      }
      const std::size_t end = LowestAt(window, ends);
      at_.pos = LineStartAfter(data_, end);
      if (entries_ && EndsWithMark(data_, end)) continue;  // the entry goes on
      if (!TakeUnit()) return Went::kEnded;
    }
    if (returns == 0) {
      if (kTested && at_.commas == 0 && first_commas != 0) {
        at_.first_comma = LowestAt(window, first_commas);
      }
      at_.commas += Form::Count(seps);
    } else {  // the commas after the last carriage return
      at_.commas = Form::Count(seps & ~BitsThrough(Highest(returns)));
      if (kTested && at_.commas > 0) at_.first_comma = LowestAt(window, first_commas);
    }
    return Went::kNextWindow;
  }

  // The lines of the window from the one looked at on, one at a time, a quoted one read by the
  // reader's rules: false when the pass ends at one of them.
  QUORBIX_LINE_TARGET __attribute__((always_inline)) bool PassOverLinesOfWindow(
      std::size_t window, const LineMasks& m) {
    const std::string_view start = start_;
    // A quoted record is read byte by byte: one of the odd bytes sends the line there.
    const uint64_t refused = kQuoted ? m.feeds : m.refused();
    for (;;) {
      const std::size_t from = at_.pos > window ? at_.pos - window : 0;
      if (from >= kWindow) return true;  // the line begins in a window after this one
      const uint64_t here = ~uint64_t{0} << from;
      const uint64_t ends = m.returns & here;
      const uint64_t line = LineBits(here, ends);
      if (kQuoted && (m.odd & line) != 0) {
        QuotedLine q;
        if (!ReadQuotedLine<Form>(data_, size_, at_.pos, pass_, &quoted_bits_, &q) || q.pair ||
            q.end - at_.pos < start.size() ||
            std::char_traits<char>::compare(data_ + at_.pos, start.data(), start.size()) != 0) {
          return false;
        }
        if (kTested &&
            (q.first_quoted ||
             !FieldPassable(*pass_.test, data_ + at_.pos, q.first_end - at_.pos, &memo_))) {
          return false;
        }
        at_.pos = LineStartAfter(data_, q.end);
        at_.commas = 0;
        if (entries_ && q.continues) continue;  // the entry goes on in the next line
        if (!TakeUnit()) return false;
        continue;
      }
      if ((refused & line) != 0) return false;
      const uint64_t line_commas = m.commas & line;
      if (kTested && at_.commas == 0 && line_commas != 0) {
        at_.first_comma = LowestAt(window, line_commas);
      }
      if ((m.starts & line) != 0) {
        // A pair in the field, by its first byte; or wholly inside the line: both of its
        // bytes' bits in it (a line running on has its second byte in the next window).
        const uint64_t found =
            by_field_ ? m.starts & FieldBits<Form>(line, m.commas, at_.commas, pair_field_)
            : ends == 0 ? m.starts & line
                        : m.starts & line & (line >> 1);
        if (found != 0) return false;
      }
      at_.commas += Form::Count(line_commas);
      if (ends == 0) {  // the line runs on into the next window
        return at_.commas <= kCommas;
      }
      const std::size_t end = LowestAt(window, ends);
      if (at_.commas != kCommas || end + 1 >= size_ || end - at_.pos < start.size() ||
          std::char_traits<char>::compare(data_ + at_.pos, start.data(), start.size()) != 0 ||
          (kTested &&
           !FieldPassable(*pass_.test, data_ + at_.pos, at_.first_comma - at_.pos, &memo_))) {
        return false;
      }
      at_.pos = LineStartAfter(data_, end);
      at_.commas = 0;
      if (entries_ && EndsWithMark(data_, end)) continue;  // the entry goes on
      if (!TakeUnit()) return false;
    }
  }

  const char* const data_;
  const std::size_t size_;
  const LinePass& pass_;
  const GrammarMasks<Form>& grammar_;
  QuotedBits<Form>& quoted_bits_;
  FieldKey& key_;
  // What the pass asks, held here (the test's calls could otherwise change them for all the
  // compiler knows, and they would be read again after each).
  const std::string_view start_;
  const int pair_field_;
  const bool entries_;
  const bool plain_quotes_;
  const bool by_field_;  // the pairs are looked for in one field
  const bool keyable_;   // lines may be passed over by their first fields' key alone: records
                         // that are units, with no start and no pairs
  WalkPlace at_;
  // Held here, not beside: its fields stay in registers, where nothing the walk calls can
  // reach them.
  FieldMemo memo_;
};

template <typename Form, bool kTested, bool kQuoted>
QUORBIX_LINE_TARGET inline Passed PassLinesWalk(std::string_view bytes, const LinePass& pass) {
  const GrammarMasks<Form> grammar(pass.pairs, !kTested && pass.entries);
  QuotedBits<Form> quoted_bits(bytes.data(), bytes.size(), pass.pairs);
  FieldKey key;
  LinesWalk<Form, kTested, kQuoted> walk(bytes, pass, grammar, &quoted_bits, &key);
  return walk.Walk();
}

// The first line's facts, sixty-four bytes at a time.
template <typename Form>
QUORBIX_LINE_TARGET inline bool ScanLineWalk(std::string_view bytes, const BytePairs& pairs,
                                             LineFacts* out) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  const GrammarMasks<Form> grammar(pairs);
  int commas = 0;
  bool pair = false;
  for (std::size_t window = 0;; window += kWindow) {
    const LineMasks m = MasksAt<Form>(data, size, window, grammar);
    const uint64_t ends = m.returns;
    const uint64_t line = LineBits(~uint64_t{0}, ends);
    if ((m.refused() & line) != 0) return false;
    for (uint64_t found = m.commas & line; found != 0; found &= found - 1) {
      if (commas == kCommas) return false;
      out->commas[commas++] = LowestAt(window, found);
    }
    // A pair must end before the carriage return: both of its bytes' bits in the line.
    pair = pair || (m.starts & (ends == 0 ? line : line & (line >> 1))) != 0;
    if (ends != 0) {
      if (commas != kCommas) return false;
      out->end = LowestAt(window, ends);
      out->pair = pair;
      return true;
    }
  }
}

// ScanLines sixty-four bytes at a time: each line's commas taken from the mask bits.
template <typename Form>
QUORBIX_LINE_TARGET inline std::size_t ScanLinesWalk(std::string_view bytes,
                                                     const BytePairs& pairs, std::size_t most,
                                                     LineSpan* out) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  const GrammarMasks<Form> grammar(pairs);
  std::size_t pos = 0;    // the start of the line looked at
  std::size_t count = 0;  // lines found
  int commas = 0;         // commas of the line looked at, so far
  bool pair = false;      // a pair in it, so far
  for (std::size_t window = 0; count < most; window += kWindow) {
    const LineMasks m = MasksAt<Form>(data, size, window, grammar);
    for (;;) {
      const std::size_t from = pos > window ? pos - window : 0;
      if (from >= kWindow) break;  // the line begins in the next window
      const uint64_t here = ~uint64_t{0} << from;
      const uint64_t ends = m.returns & here;
      const uint64_t line = LineBits(here, ends);
      if ((m.refused() & line) != 0) return count;
      LineSpan& span = out[count];
      for (uint64_t found = m.commas & line; found != 0; found &= found - 1) {
        if (commas == kCommas) return count;
        span.facts.commas[commas++] = LowestAt(window, found) - pos;
      }
      if (ends == 0) {  // the line runs on into the next window
        pair = pair || (m.starts & line) != 0;
        break;
      }
      pair = pair || (m.starts & line & (line >> 1)) != 0;
      const std::size_t end = LowestAt(window, ends);
      if (commas != kCommas || end + 1 >= size) return count;
      span.start = pos;
      span.facts.end = end - pos;
      span.facts.pair = pair;
      span.length = LineStartAfter(data, end) - pos;
      pos += span.length;
      commas = 0;
      pair = false;
      if (++count == most) return count;
    }
  }
  return count;
}

}  // namespace
}  // namespace database

// The entry points of one form (ScanLineAvx2, ScanLinesAvx2, PassLinesAvx2, ...): the scans
// above instantiated for Form, inside namespace database.
#define QUORBIX_LINE_FORM(Name, Form)                                                          \
  QUORBIX_LINE_TARGET bool ScanLine##Name(std::string_view bytes, const BytePairs& pairs,      \
                                          LineFacts* out) {                                   \
    return ScanLineWalk<Form>(bytes, pairs, out);                                             \
  }                                                                                           \
  QUORBIX_LINE_TARGET std::size_t ScanLines##Name(std::string_view bytes,                     \
                                                  const BytePairs& pairs, std::size_t most,   \
                                                  LineSpan* out) {                            \
    return ScanLinesWalk<Form>(bytes, pairs, most, out);                                      \
  }                                                                                           \
  QUORBIX_LINE_TARGET Passed PassLines##Name(std::string_view bytes, const LinePass& pass) {   \
    if (pass.quoted) {                                                                        \
      return pass.test != nullptr ? PassLinesWalk<Form, true, true>(bytes, pass)              \
                                  : PassLinesWalk<Form, false, true>(bytes, pass);            \
    }                                                                                         \
    return pass.test != nullptr ? PassLinesWalk<Form, true, false>(bytes, pass)               \
                                : PassLinesWalk<Form, false, false>(bytes, pass);             \
  }

#endif  // QUORBIX_DATABASE_LINE_SCAN_WALK_H_
