// The line scans over the masks of sixty-four-byte windows, written once for every processor
// form. Each translation unit that includes this file defines QUORBIX_LINE_TARGET first (the
// features of the form it builds, from platform/byte_mask_forms.h, or nothing) and
// instantiates the scans with QUORBIX_LINE_FORM. Everything here has internal linkage, and only
// functions carry the wider features: code built for a wider processor never stands in for an
// inline function the narrower forms share.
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

inline int Lowest(uint64_t bits) { return __builtin_ctzll(bits); }

// The last field of the line ending at end (a carriage return) ends with the continuation mark,
// blanks after it aside; a quote there closes a quoted field, whose value ends before it. The
// line holds four commas, so the look back stops inside it.
inline bool EndsWithMark(const char* data, std::size_t end) {
  std::size_t k = end - 1;
  while (data[k] == kBlank) --k;
  if (data[k] == kQuote) --k;
  return data[k] == kContinuationMark;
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

  // Takes the memo's key; false when it holds no answer or one of too many bytes.
  bool Take(const FieldMemo& memo) {
    const std::size_t n = memo.whole ? memo.size + 1 : memo.prefix;
    if (held && bytes == memo.field && size == n) return true;
    held = false;
    if (memo.field == nullptr || n > kMaxBytes) return false;
    bytes = memo.field;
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
        const std::size_t at = from + static_cast<std::size_t>(Lowest(bits));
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

// The windows from window on that lie whole in the bytes (with the byte after them for a pair)
// and need nothing but their masks: no byte 0 or 26, no line feed outside quotes but right
// after a carriage return, every fifth separator outside quotes a carriage return and the
// others commas, no pair beginning where it matters (anywhere, with kWholeLine), and no more
// units ending in them than the pass may still take (with entries, a line ends its entry
// unless its last field ends with the continuation mark: only lines with a mark, a blank or a
// quote before their carriage return are looked at). With quotes, a quote may open a field
// right after a separator or at a line's start and close it before blanks and a separator;
// without, no quote at all. With checked (the pass has a check to make), a window that holds
// more units ends the walk passed over, its units left due to the caller, which makes the
// checks. The line looked at begins at or before window and holds no quote before it. Returns
// the first window not passed over; run then holds the pass's place.
template <typename Form, bool kEntries>
QUORBIX_LINE_TARGET __attribute__((noinline)) std::size_t PassPlainWindows(
    const char* data, std::size_t size, std::size_t window, const GrammarMasks<Form>& grammar,
    int pair_field, std::size_t most, bool checked, bool quotes, PlainRun* run) {
  const bool entries = kEntries;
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
          all_quotes = data[window + static_cast<std::size_t>(Lowest(q))] == kQuote;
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
        std::size_t j = window + static_cast<std::size_t>(Lowest(c)) + 1;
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
    uint64_t unit_ends = returns;
    if (entries) {
      for (uint64_t maybe = returns & ((marked << 1) | mark_before); maybe != 0;
           maybe &= maybe - 1) {
        if (EndsWithMark(data, window + static_cast<std::size_t>(Lowest(maybe)))) {
          unit_ends &= ~(maybe & (~maybe + 1));
        }
      }
    }
    const std::size_t units = static_cast<std::size_t>(Form::Count(unit_ends));
    if (count + units >= most && !checked) break;  // the pass ends inside the window
    // The separators after the last carriage return belong to the line looked at next (all of
    // them, with none, to the one looked at), and so do the quotes.
    const uint64_t through = returns == 0 ? 0 : ~uint64_t{0} >> __builtin_clzll(returns);
    const bool quoted_after = (returns == 0 && line_quoted) || (quote_bits & ~through) != 0;
    if (count + units > most && quoted_after) break;  // the caller goes on from a line's start
    line_end = returns == 0 ? line_end
                            : window + static_cast<std::size_t>(63 - __builtin_clzll(returns));
    unit_end = unit_ends == 0 ? unit_end
                              : window + static_cast<std::size_t>(63 - __builtin_clzll(unit_ends));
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
  const auto after = [&](std::size_t end) {
    return end + 1 + (data[end + 1] == kLineFeed ? 1 : 0);
  };
  if (line_end != kNone) run->pos = after(line_end);
  if (unit_end != kNone) run->entry = after(unit_end);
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
      while (k.Begins(data + w + static_cast<std::size_t>(Lowest(other)))) other &= other - 1;
      const int at = Lowest(other);
      const uint64_t before = returns & ((uint64_t{1} << at) - 1);
      if (!take(static_cast<std::size_t>(Form::Count(before)))) return false;
      if (before != 0) last_end = w + static_cast<std::size_t>(63 - __builtin_clzll(before));
      commas = 0;
      const uint64_t first_commas = m.commas & ~((uint64_t{1} << at) - 1);
      run->pos = w + static_cast<std::size_t>(at);
      run->other_key_comma =
          first_commas != 0 ? w + static_cast<std::size_t>(Lowest(first_commas)) : kNone;
      return false;
    }
    if (!take(static_cast<std::size_t>(Form::Count(returns)))) return false;
    if (returns != 0) {
      const int last = 63 - __builtin_clzll(returns);
      last_end = w + static_cast<std::size_t>(last);
      commas = Form::Count(seps & ~((uint64_t{2} << last) - 1));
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
    run->pos = last_end + 1 + (data[last_end + 1] == kLineFeed ? 1 : 0);
  }
  run->count = most - room;
  run->most = most;
  run->commas = commas;
  return w;
}

// Many lines in one pass over the masks of sixty-four bytes at a time: each line that ends in a
// window is tested on its bits alone (and, kTested, on its first field: pass.test is then set;
// kQuoted: pass.quoted is set).
template <typename Form, bool kTested, bool kQuoted>
QUORBIX_LINE_TARGET inline Passed PassLinesWalk(std::string_view bytes, const LinePass& pass) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  const GrammarMasks<Form> grammar(pass.pairs, !kTested && pass.entries);
  QuotedBits<Form> quoted_bits(data, size, pass.pairs);
  // Quoted fields are passed over in plain windows too, unless a pair could begin at a quote or
  // at a blank after one (the windows' field bits hold both).
  bool plain_quotes = kQuoted;
  for (int k = 0; k < pass.pairs.count(); ++k) {
    if (pass.pairs.first(k) == kQuote || pass.pairs.first(k) == kBlank) plain_quotes = false;
  }
  // The start of a line with a quote that the plain windows left to be read whole.
  std::size_t quoted_line = ~std::size_t{0};
  const int pair_field = pass.pair_field;
  const bool by_field = pair_field != kWholeLine;
  const bool entries = pass.entries;
  const std::string_view start = pass.start;
  std::size_t most = pass.most;
  std::size_t pos = 0;    // the start of the line looked at
  std::size_t entry = 0;  // the start of the entry it belongs to (the line, without entries)
  std::size_t count = 0;  // units passed over since the start or the check
  int commas = 0;         // commas of the line looked at, in the windows before this one
  std::size_t first_comma = 0;  // the position of its first comma, once commas > 0
  FieldMemo memo;
  FieldKey key;
  // Lines passed over by their first fields' key alone: records that are units, with no start
  // and no pairs.
  const bool keyable = kTested && !entries && start.empty() && pass.pairs.count() == 0;
  // The unit that ends at pos is passed over: false when the pass ends before it.
  const auto take = [&]() {
    if (count == most) {
      if (pass.check.before == nullptr) return false;
      most = pass.check.before(pass.check.context);
      count = 0;
    }
    entry = pos;
    ++count;
    return true;
  };
  for (std::size_t window = 0;; window += kWindow) {
    if (pos >= window + kWindow) window = pos - pos % kWindow;
    if (!kTested && start.empty() && pos <= window && pos != quoted_line) {
      PlainRun run{pos, entry, count, commas, 0, false};
      const bool checked = pass.check.before != nullptr;
      window = entries ? PassPlainWindows<Form, true>(data, size, window, grammar, pair_field,
                                                      most, checked, plain_quotes, &run)
                       : PassPlainWindows<Form, false>(data, size, window, grammar, pair_field,
                                                       most, checked, plain_quotes, &run);
      pos = run.pos;
      entry = run.entry;
      count = run.count;
      commas = run.commas;
      if (run.quoted_line) quoted_line = pos;
      if (run.due > 0) {
        // The window before is passed over: its units after the ones the pass could take,
        // with a check before each run of them that the check allows.
        std::size_t left = run.due - (most - count);
        do {
          most = pass.check.before(pass.check.context);
          count = std::min(left, most);
          left -= count;
        } while (left > 0);
        window -= kWindow;  // on with the window after it
        continue;
      }
    }
    // Whole windows at a time while the last answer was passable and every line that begins in
    // them (and the one looked at) begins with its key; a line with another first field in
    // such a window is asked about there, and the run goes on with its answer when passable.
    while (keyable && memo.passable && key.Take(memo) && pos + FieldKey::kMaxBytes <= size &&
           (pos >= window || key.Begins(data + pos))) {
      KeyedRun run{pos, count, most, commas};
      const std::size_t w =
          key.words() == 1
              ? PassKeyedWindows<Form, 1>(data, size, window, grammar, key, pass.check, &run)
              : PassKeyedWindows<Form, 2>(data, size, window, grammar, key, pass.check, &run);
      pos = run.pos;
      entry = pos;  // every line a unit
      count = run.count;
      most = run.most;
      commas = run.commas;
      if (commas > 0 && pos < w) {  // the line's first comma lies in the windows passed
        first_comma = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(data + pos, kFieldSeparator, w - pos)) - data);
      }
      window = w;
      if (run.other_key_comma == KeyedRun::kNoComma) break;
      if (!FieldPassable(*pass.test, data + pos, run.other_key_comma - pos, &memo)) {
        return Passed{entry, count};
      }
    }
    const LineMasks m = MasksAt<Form>(data, size, window, grammar);
    // A quoted record is read byte by byte: one of the odd bytes sends the line there.
    const uint64_t refused = kQuoted ? m.feeds : m.refused();
    // Without a start, all the records that end in a full window are passed over at once by
    // counting its separators, when from the line looked at on it holds no odd byte and no line
    // feed but those after carriage returns, every fifth separator is a carriage return and the
    // others commas, and no pair begins where it matters; the test, when there is one, is asked
    // of each first field in turn. Otherwise line by line.
    if (start.empty() && window + kWindow + 1 <= size && pos < window + kWindow) {
      const std::size_t from = pos > window ? pos - window : 0;
      const uint64_t open = uint64_t{1} << from;
      const uint64_t here = ~(open - 1);
      const uint64_t returns = m.returns & here;
      const uint64_t seps = (m.commas & here) | returns;
      const uint64_t starts = m.starts & here;
      if (((m.odd | (m.feeds & ~(m.returns << 1))) & here) == 0 &&
          Form::Deposit(kEveryFifth << (kCommas - commas), seps) == returns &&
          (starts == 0 ||
           (by_field && (starts & FieldsOf<Form>(seps, commas, pair_field, open)) == 0))) {
        // The commas that close first fields, in order.
        uint64_t first_commas =
            kTested ? Form::Deposit(kEveryFifth << ((kCommas - commas + 1) % kFieldsPerRecord), seps)
                    : 0;
        // Without a test, the records that end units, fewer than the pass may still take, all
        // at once. A line ends its entry unless its last field ends with the continuation mark:
        // only a line with a mark or a blank before its carriage return (or whose carriage
        // return opens the window) is looked at.
        uint64_t unit_ends = returns;
        if (!kTested && entries) {
          for (uint64_t maybe = returns & ((m.marked << 1) | 1); maybe != 0; maybe &= maybe - 1) {
            if (EndsWithMark(data, window + static_cast<std::size_t>(Lowest(maybe)))) {
              unit_ends &= ~(maybe & (~maybe + 1));
            }
          }
        }
        const bool at_once =
            !kTested && returns != 0 &&
            count + static_cast<std::size_t>(Form::Count(unit_ends)) < most;
        if (at_once) {
          const std::size_t end = window + static_cast<std::size_t>(63 - __builtin_clzll(returns));
          pos = end + 1 + (data[end + 1] == kLineFeed ? 1 : 0);
          if (unit_ends != 0) {
            const std::size_t last =
                window + static_cast<std::size_t>(63 - __builtin_clzll(unit_ends));
            entry = last + 1 + (data[last + 1] == kLineFeed ? 1 : 0);
          }
          count += static_cast<std::size_t>(Form::Count(unit_ends));
        }
        for (uint64_t ends = at_once ? 0 : returns; ends != 0; ends &= ends - 1) {
          if (kTested) {
            if (commas == 0) {
              first_comma = window + static_cast<std::size_t>(Lowest(first_commas));
              first_commas &= first_commas - 1;
            }
            if (!FieldPassable(*pass.test, data + pos, first_comma - pos, &memo)) {
              return Passed{entry, count};
            }
            commas = 0;
          }
          const std::size_t end = window + static_cast<std::size_t>(Lowest(ends));
          pos = end + 1 + (data[end + 1] == kLineFeed ? 1 : 0);
          if (entries && EndsWithMark(data, end)) continue;  // the entry goes on
          if (!take()) return Passed{entry, count};
          if (count == most && pass.check.before == nullptr) return Passed{entry, count};
        }
        if (returns == 0) {
          if (kTested && commas == 0 && first_commas != 0) {
            first_comma = window + static_cast<std::size_t>(Lowest(first_commas));
          }
          commas += Form::Count(seps);
        } else {  // the commas after the last carriage return
          const uint64_t through = (uint64_t{2} << (63 - __builtin_clzll(returns))) - 1;
          commas = Form::Count(seps & ~through);
          if (kTested && commas > 0) {
            first_comma = window + static_cast<std::size_t>(Lowest(first_commas));
          }
        }
        continue;
      }
    }
    for (;;) {
      const std::size_t from = pos > window ? pos - window : 0;
      if (from >= kWindow) break;  // the line begins in a window after this one
      const uint64_t here = ~uint64_t{0} << from;
      const uint64_t ends = m.returns & here;
      const uint64_t line = ends == 0 ? here : here & ((ends & (~ends + 1)) - 1);
      if (kQuoted && (m.odd & line) != 0) {
        QuotedLine q;
        if (!ReadQuotedLine<Form>(data, size, pos, pass, &quoted_bits, &q) || q.pair ||
            q.end - pos < start.size() ||
            std::char_traits<char>::compare(data + pos, start.data(), start.size()) != 0) {
          return Passed{entry, count};
        }
        if (kTested && (q.first_quoted ||
                        !FieldPassable(*pass.test, data + pos, q.first_end - pos, &memo))) {
          return Passed{entry, count};
        }
        pos = q.end + 1 + (data[q.end + 1] == kLineFeed ? 1 : 0);
        commas = 0;
        if (entries && q.continues) continue;  // the entry goes on in the next line
        if (!take()) return Passed{entry, count};
        if (count == most && pass.check.before == nullptr) return Passed{entry, count};
        continue;
      }
      if ((refused & line) != 0) return Passed{entry, count};
      const uint64_t line_commas = m.commas & line;
      if (kTested && commas == 0 && line_commas != 0) {
        first_comma = window + static_cast<std::size_t>(Lowest(line_commas));
      }
      if ((m.starts & line) != 0) {
        // A pair in the field, by its first byte; or wholly inside the line: both of its
        // bytes' bits in it (a line running on has its second byte in the next window).
        const uint64_t found =
            by_field ? m.starts & FieldBits<Form>(line, m.commas, commas, pair_field)
            : ends == 0 ? m.starts & line
                        : m.starts & line & (line >> 1);
        if (found != 0) return Passed{entry, count};
      }
      commas += Form::Count(line_commas);
      if (ends == 0) {  // the line runs on into the next window
        if (commas > kCommas) return Passed{entry, count};
        break;
      }
      const std::size_t end = window + static_cast<std::size_t>(Lowest(ends));
      if (commas != kCommas || end + 1 >= size || end - pos < start.size() ||
          std::char_traits<char>::compare(data + pos, start.data(), start.size()) != 0 ||
          (kTested && !FieldPassable(*pass.test, data + pos, first_comma - pos, &memo))) {
        return Passed{entry, count};
      }
      pos = end + 1 + (data[end + 1] == kLineFeed ? 1 : 0);
      commas = 0;
      if (entries && EndsWithMark(data, end)) continue;  // the entry goes on
      if (!take()) return Passed{entry, count};
      if (count == most && pass.check.before == nullptr) return Passed{entry, count};
    }
  }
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
    const uint64_t line = ends == 0 ? ~uint64_t{0} : (ends & (~ends + 1)) - 1;
    if ((m.refused() & line) != 0) return false;
    for (uint64_t found = m.commas & line; found != 0; found &= found - 1) {
      if (commas == kCommas) return false;
      out->commas[commas++] = window + static_cast<std::size_t>(Lowest(found));
    }
    // A pair must end before the carriage return: both of its bytes' bits in the line.
    pair = pair || (m.starts & (ends == 0 ? line : line & (line >> 1))) != 0;
    if (ends != 0) {
      if (commas != kCommas) return false;
      out->end = window + static_cast<std::size_t>(Lowest(ends));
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
      const uint64_t line = ends == 0 ? here : here & ((ends & (~ends + 1)) - 1);
      if ((m.refused() & line) != 0) return count;
      LineSpan& span = out[count];
      for (uint64_t found = m.commas & line; found != 0; found &= found - 1) {
        if (commas == kCommas) return count;
        span.facts.commas[commas++] = window + static_cast<std::size_t>(Lowest(found)) - pos;
      }
      if (ends == 0) {  // the line runs on into the next window
        pair = pair || (m.starts & line) != 0;
        break;
      }
      pair = pair || (m.starts & line & (line >> 1)) != 0;
      const std::size_t end = window + static_cast<std::size_t>(Lowest(ends));
      if (commas != kCommas || end + 1 >= size) return count;
      span.start = pos;
      span.facts.end = end - pos;
      span.facts.pair = pair;
      span.length = end + 1 + (data[end + 1] == kLineFeed ? 1 : 0) - pos;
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
