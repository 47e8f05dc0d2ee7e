#include "database/surname_place.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "database/record_grammar.h"

namespace database {
namespace {

// A probe reads this many bytes at first, and twice as many until a whole line lies in them, up
// to the longest probe.
constexpr std::size_t kProbeBytes = 1024;
constexpr std::size_t kShortestProbe = 16;  // with the tests' small blocks
constexpr std::size_t kLongestProbe = 64 * 1024;
// A rest of at most this many of the channel's blocks is read on as it is.
constexpr uint64_t kBlocksReadOn = 4;

// A line a probe found: where it begins in the file, and its surname as the record reader takes
// it (a view of the probe's bytes, or its own copy once kept).
struct ProbedLine {
  uint64_t start = 0;
  std::string_view surname;
};
struct KeptLine {
  uint64_t start = 0;
  std::string surname;
};

// The surname of a line (without its line end) that is one record of five fields as the record
// reader takes them: blanks and tabs before a field skipped, blanks after an unquoted one
// removed, a quoted field the bytes between its quotes (what follows the closing quote up to
// the comma is dropped). Nullopt for any other line: a quoted field that runs past the line end,
// fewer fields or more.
std::optional<std::string_view> SurnameOfLine(std::string_view line) {
  std::string_view surname;
  std::size_t at = 0;
  for (int field = 0; field < kFieldsPerRecord; ++field) {
    while (at < line.size() && (line[at] == kBlank || line[at] == kTab)) ++at;
    std::size_t begin = at;
    std::size_t end;
    if (at < line.size() && line[at] == kQuote) {
      const std::size_t close = line.find(kQuote, at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      begin = at + 1;
      end = close;
      at = std::min(line.find(kFieldSeparator, close + 1), line.size());
    } else {
      at = std::min(line.find(kFieldSeparator, at), line.size());
      end = at;
      while (end > begin && line[end - 1] == kBlank) --end;
    }
    if (field == kSurname) surname = line.substr(begin, end - begin);
    const bool last = field == kFieldsPerRecord - 1;
    if (last != (at == line.size())) return std::nullopt;  // the line ends early, or goes on
    ++at;                                                   // past the comma
  }
  return surname;
}

// The bytes hold none that a probe cannot read past: byte 0 (dropped from a field by the
// reader), byte 26 (the end of the text), a carriage return without its line feed, or a line
// feed without its carriage return (both lone ones change where the reader's fields end). The
// bytes end with a line end.
bool Plain(std::string_view bytes) {
  if (bytes.find(kDroppedByte) != std::string_view::npos) return false;
  if (bytes.find(kEndMark) != std::string_view::npos) return false;
  // Every carriage return has its line feed, and there are no more line feeds than that.
  std::size_t returns = 0;
  for (std::size_t at = bytes.find(kLineEnd); at != std::string_view::npos;
       at = bytes.find(kLineEnd, at + 1)) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != kLineFeed) return false;
    ++returns;
  }
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), kLineFeed)) == returns;
}

// The whole lines of the bytes read from `from` on, in order, into *lines: those after the
// first line end in them. False when a byte of them cannot be told apart (Plain), or a line is
// not one record. A line feed first in the bytes may belong to a carriage return before them.
bool LinesOf(std::string_view window, uint64_t from, std::vector<ProbedLine>* lines) {
  lines->clear();
  const std::size_t first_end = window.find("\r\n");
  if (first_end == std::string_view::npos) return true;
  const std::size_t last_end = window.rfind("\r\n");
  const std::size_t skip = window.starts_with(kLineFeed) ? 1 : 0;
  if (!Plain(window.substr(skip, last_end + 2 - skip))) return false;
  for (std::size_t start = first_end + 2; start < last_end;) {
    const std::size_t end = window.find("\r\n", start);
    const std::optional<std::string_view> surname = SurnameOfLine(window.substr(start, end - start));
    if (!surname) return false;
    lines->push_back(ProbedLine{from + start, *surname});
    start = end + 2;
  }
  return true;
}

// The whole lines around at (at least two bytes after where the channel stood), read into
// *window. False when they cannot be told apart or none lies in the longest probe.
bool Probe(DataChannel& data, uint64_t at, uint64_t size, std::size_t first_bytes,
           std::string* window, std::vector<ProbedLine>* lines) {
  // From two bytes before: a line that begins at `at` follows the line end in them.
  const uint64_t from = at - 2;
  for (std::size_t bytes = first_bytes;; bytes *= 2) {
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(bytes, size - from));
    window->resize(count);
    window->resize(data.ReadAt(from, window->data(), count));
    if (!LinesOf(*window, from, lines)) return false;
    if (!lines->empty()) return true;
    if (bytes >= kLongestProbe || from + window->size() >= size) return false;
  }
}

// The lines of a probe are in order among themselves and with the first and last lines of the
// probes before (kept in the order of the file): no line sorts after one further on.
bool InOrder(const std::vector<KeptLine>& kept, const std::vector<ProbedLine>& lines) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (base::CompareBytes(lines[i - 1].surname, lines[i].surname) > 0) return false;
  }
  const auto after = std::upper_bound(
      kept.begin(), kept.end(), lines.back().start,
      [](uint64_t start, const KeptLine& line) { return start < line.start; });
  if (after != kept.end() && base::CompareBytes(lines.back().surname, after->surname) > 0) {
    return false;
  }
  const auto before = std::lower_bound(
      kept.begin(), kept.end(), lines.front().start,
      [](const KeptLine& line, uint64_t start) { return line.start < start; });
  return before == kept.begin() ||
         base::CompareBytes(std::prev(before)->surname, lines.front().surname) <= 0;
}

// Keeps the first and the last line of a probe among the lines kept, in the order of the file.
void Keep(const ProbedLine& line, std::vector<KeptLine>* kept) {
  const auto at = std::lower_bound(
      kept->begin(), kept->end(), line.start,
      [](const KeptLine& kept_line, uint64_t start) { return kept_line.start < start; });
  if (at != kept->end() && at->start == line.start) return;
  kept->insert(at, KeptLine{line.start, std::string(line.surname)});
}

}  // namespace

bool MoveTowardsSurname(DataChannel& data, const SortsBefore& before) {
  const uint64_t from = data.Position();
  uint64_t size = data.Size();
  const std::size_t block = data.block_size();
  if (size <= from || size - from <= kBlocksReadOn * block) return false;
  const std::size_t probe_bytes = std::clamp(block, kShortestProbe, kProbeBytes);
  // The end mark that ends many files is where a forward read stops as well.
  char last = 0;
  if (data.ReadAt(size - 1, &last, 1) == 1 && last == kEndMark) --size;
  uint64_t low = from;   // a record sorting before the place begins here, or the channel stood
  uint64_t high = size;  // the place lies before here
  std::vector<KeptLine> kept;  // the first and last lines of every probe, in file order
  std::string window;
  std::vector<ProbedLine> lines;
  while (high - low > 2 * static_cast<uint64_t>(probe_bytes)) {
    const uint64_t middle = low + (high - low) / 2;
    if (!Probe(data, middle, size, probe_bytes, &window, &lines)) return false;
    if (!InOrder(kept, lines)) return false;
    Keep(lines.front(), &kept);
    Keep(lines.back(), &kept);
    bool moved = false;
    for (const ProbedLine& line : lines) {
      if (line.start >= high) break;
      if (!before(line.surname)) {
        high = line.start;
        break;
      }
      low = line.start;
      moved = true;
    }
    if (!moved) high = std::min(high, middle);
  }
  if (low == from) return false;
  data.MoveTo(low);
  return true;
}

}  // namespace database
