// Scans over the bytes read ahead that find records lying whole on one line (five fields: four
// commas, then the line end) without splitting them into fields, and pass over runs of them
// that cannot matter to a search. They work on the bit masks of platform/byte_masks.h, sixty-four
// bytes at a time, in the widest processor form the machine runs (chosen when the program
// loads); every form gives the same answers as the plain one.
#ifndef QUORBIX_DATABASE_LINE_SCAN_H_
#define QUORBIX_DATABASE_LINE_SCAN_H_

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "database/record_grammar.h"

namespace database {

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

// What one scan found from the start of some bytes to their first carriage return. Plain data
// that the scans fill in (nothing is set before, so that a pass over many lines costs no
// clearing of its results).
struct LineFacts {
  static constexpr int kCommas = kCommasPerLine;
  std::size_t end;                          // position of the carriage return
  std::array<std::size_t, kCommas> commas;  // positions of the four commas, in order
  bool pair;                                // one of the pairs lies wholly before end
};

// True when the bytes hold a carriage return, exactly four commas before it, and none of the
// bytes '"', 0, 10 (line feed) and 26 before it; then *out says where they are and whether one
// of the pairs occurs (both of its bytes) before the carriage return. False otherwise: no
// carriage return in the bytes, another count of commas, or one of those four bytes. *out is
// unspecified after false.
bool ScanLine(std::string_view bytes, const BytePairs& pairs, LineFacts* out);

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

// What a first-field test answers: whether a line with the field may be passed over, and on how
// many of the field's first bytes that rests: every field that begins with them gets the same
// answer (kWholeField: only the same field is known to).
struct FieldAnswer {
  static constexpr std::size_t kWholeField = std::string_view::npos;
  FieldAnswer(bool passable, std::size_t prefix = kWholeField)  // NOLINT: a bool is an answer
      : passable(passable), prefix(prefix) {}
  explicit operator bool() const { return passable; }
  bool passable;
  std::size_t prefix;
};

// A caller's test of a line's first field, its bytes before the first comma as they stand
// (blanks included). The answer must depend on those bytes alone: a pass asks again only for a
// first field that does not begin with the bytes the last answer rests on.
struct FieldTest {
  FieldAnswer (*passable)(const void* context, std::string_view field) = nullptr;
  const void* context = nullptr;
};

// A check that a pass makes before every so many of the units it passes over (the abort check
// of a scan). before is called before the unit that follows the ones the pass was allowed, as
// that unit is passed over; it returns how many units the pass may now pass over, that one
// included (at least one). It may throw, ending the pass and the scan.
struct PassCheck {
  std::size_t (*before)(void* context) = nullptr;
  void* context = nullptr;
};

// Where a pass looks for the pairs.
constexpr int kWholeLine = -1;

// What a pass over lines may pass over: whole lines from the start of the bytes, each one
// ScanLine accepts that holds none of the pairs (anywhere before its carriage return, or with
// pair_field a Field, in that field: a pair whose first byte lies between the separators
// around the field), begins with the bytes of start, has a first field that test (when given)
// finds passable, and has a byte after its carriage return within the bytes (a line feed there
// belongs to the line).
// With entries, a line whose last field ends with "*" (blanks after it aside) goes on into the
// next line as the rest of an entry: such lines are passed over only together with the line
// that ends their entry, and most and the counts are of entries (units; lines without).
// With quoted, a record with quoted fields is a line as well when its first four fields are
// closed by commas and its last by a carriage return, read by the reader's rules (a quoted
// field's commas, line ends, line feeds and bytes 0 are its own; after its closing quote only
// blanks up to the separator), with no byte 26 in it, no byte 0 or line feed outside its
// quotes, and no quote opening its first field when there is a test; a pair in a quoted field
// counts when its first byte lies between the quotes.
// Meant for pairs, a start or a test that hold something: with none, every line is passed over.
struct LinePass {
  BytePairs pairs;
  int pair_field = kWholeLine;
  std::string_view start;
  std::size_t most = 0;  // units passed over before the check is made (or the pass ends)
  bool entries = false;
  const FieldTest* test = nullptr;
  bool quoted = false;
  PassCheck check;  // without one, the pass ends after most units
};

struct Passed {
  std::size_t bytes = 0;  // passed over, the line feeds included
  std::size_t units = 0;  // lines (or entries) passed over since the check was last made
                          // (since the start, when it was not made)
};

Passed PassLines(std::string_view bytes, const LinePass& pass);

// Every form this processor can run, the plain one first and the one the scans use last; for
// tests.
struct LineScanForm {
  const char* name;
  bool (*scan_line)(std::string_view, const BytePairs&, LineFacts*);
  std::size_t (*scan_lines)(std::string_view, const BytePairs&, std::size_t, LineSpan*);
  Passed (*pass_lines)(std::string_view, const LinePass&);
};
std::vector<LineScanForm> LineScanForms();

}  // namespace database

#endif  // QUORBIX_DATABASE_LINE_SCAN_H_
