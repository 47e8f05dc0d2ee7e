// The line scans' promises (line_scan.h) said the slow way, a byte at a time and a line at a
// time, for the tests and the fuzzer to hold every processor form against. The program never
// uses them.
#ifndef QUORBIX_DATABASE_TEST_LINE_SCAN_REFERENCE_H_
#define QUORBIX_DATABASE_TEST_LINE_SCAN_REFERENCE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "database/line_scan.h"
#include "database/record_grammar.h"

namespace database::reference {

// ScanLine: the first carriage return, the commas before it, the refused bytes, the pairs
// wholly before it.
inline bool ScanLine(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  const std::size_t end = bytes.find('\r');
  if (end == std::string_view::npos) return false;
  const std::string_view line = bytes.substr(0, end);
  if (line.find_first_of(std::string("\"\n\x1A", 3) + '\0') != std::string_view::npos) {
    return false;
  }
  int commas = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (line[i] != ',') continue;
    if (commas == LineFacts::kCommas) return false;
    out->commas[commas++] = i;
  }
  if (commas != LineFacts::kCommas) return false;
  out->end = end;
  out->pair = false;
  for (int k = 0; k < pairs.count(); ++k) {
    if (line.find(std::string{pairs.first(k), pairs.second(k)}) != std::string_view::npos) {
      out->pair = true;
    }
  }
  return true;
}

// ScanLines: ScanLine line after line, up to most lines, until one is refused or its carriage
// return has no byte after it.
inline std::size_t ScanLines(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                             LineSpan* out) {
  std::size_t count = 0;
  std::size_t pos = 0;
  LineSpan span;
  while (count < most && reference::ScanLine(bytes.substr(pos), pairs, &span.facts)) {
    const std::size_t end = pos + span.facts.end;
    if (end + 1 >= bytes.size()) break;
    span.start = pos;
    span.length = span.facts.end + 1 + (bytes[end + 1] == '\n' ? 1 : 0);
    out[count++] = span;
    pos += span.length;
  }
  return count;
}

// One line read field by field by the reader's rules, as a pass in every mode (LinePass) reads
// it.
struct PassLine {
  std::size_t end;        // its closing carriage return
  std::size_t first_end;  // the comma that closes its first field
  bool first_quoted;
  bool pair;       // in the pass's field (or anywhere before end)
  bool continues;  // the sources value ends with the continuation mark
};

inline std::optional<PassLine> ReadPassLine(std::string_view bytes, std::size_t pos,
                                            const LinePass& pass) {
  const auto pair_at = [&](std::size_t i, std::size_t limit) {
    for (int k = 0; k < pass.pairs.count(); ++k) {
      if (i + 1 < limit && bytes[i] == pass.pairs.first(k) && bytes[i + 1] == pass.pairs.second(k)) {
        return true;
      }
    }
    return false;
  };
  PassLine out{};
  std::size_t i = pos;
  for (int f = 0; f < kFieldsPerRecord; ++f) {
    const std::size_t opening = i;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
    if (i >= bytes.size()) return std::nullopt;
    std::size_t from, to;  // where a pair of the field may begin
    std::string_view value;
    const bool quoted = bytes[i] == '"';
    if (quoted) {
      if (!pass.quoted) return std::nullopt;
      const std::size_t close = bytes.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      from = i + 1;
      to = close;
      value = bytes.substr(from, to - from);
      if (value.find('\x1A') != std::string_view::npos) return std::nullopt;
      i = close + 1;
      while (i < bytes.size() && bytes[i] == ' ') ++i;
    } else {
      const std::size_t j = bytes.find_first_of(",\r", i);
      if (j == std::string_view::npos) return std::nullopt;
      const std::string_view raw = bytes.substr(i, j - i);
      if (raw.find_first_of(std::string("\n\x1A", 2) + '\0') != std::string_view::npos) {
        return std::nullopt;
      }
      if (!pass.quoted && raw.find('"') != std::string_view::npos) return std::nullopt;
      from = opening;
      to = j;
      value = raw.substr(0, raw.find_last_not_of(' ') + 1);
      if (raw.find_first_not_of(' ') == std::string_view::npos) value = {};
      i = j;
    }
    if (i >= bytes.size() || bytes[i] != (f < kCommasPerLine ? ',' : '\r')) return std::nullopt;
    if (f == 0) {
      out.first_end = i;
      out.first_quoted = quoted;
    }
    if (f == pass.pair_field) {
      for (std::size_t k = from; k < to; ++k) out.pair = out.pair || pair_at(k, bytes.size());
    }
    if (f == kSources) out.continues = !value.empty() && value.back() == '*';
    if (f < kCommasPerLine) ++i;
  }
  out.end = i;
  if (pass.pair_field == kWholeLine) {
    for (std::size_t k = pos; k < out.end; ++k) out.pair = out.pair || pair_at(k, out.end);
  }
  return out;
}

// PassLines in every mode, line by line, the check called as the pass must call it.
inline Passed PassLines(std::string_view bytes, const LinePass& pass) {
  std::size_t pos = 0;
  Passed passed;
  std::size_t most = pass.most;
  for (;;) {
    const std::optional<PassLine> line = ReadPassLine(bytes, pos, pass);
    if (!line || line->pair || line->end + 1 >= bytes.size()) return passed;
    if (!bytes.substr(pos, line->end - pos).starts_with(pass.start)) return passed;
    if (pass.test != nullptr &&
        (line->first_quoted ||
         !pass.test->passable(pass.test->context, bytes.substr(pos, line->first_end - pos)))) {
      return passed;
    }
    pos = line->end + 1 + (bytes[line->end + 1] == '\n' ? 1 : 0);
    if (pass.entries && line->continues) continue;
    if (passed.units == most) {
      if (pass.check.before == nullptr) return passed;
      most = pass.check.before(pass.check.context);
      passed.units = 0;
    }
    ++passed.units;
    passed.bytes = pos;
    if (passed.units == most && pass.check.before == nullptr) return passed;
  }
}

}  // namespace database::reference

#endif  // QUORBIX_DATABASE_TEST_LINE_SCAN_REFERENCE_H_
