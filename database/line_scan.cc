/*
 * Routes each scan to the widest form the processor can run. Runnable lists the usable forms at
 * load and kChosen keeps the last, so the public scans merely call through its pointers, with no
 * processor check per call.
 */
#include "database/line_scan.h"

#include <vector>

#include "platform/byte_masks.h"

#define QUORBIX_MASK_TARGET  // SSE2, which every x86-64 processor has
#include "platform/byte_mask_blocks.h"

#define QUORBIX_LINE_TARGET QUORBIX_MASK_TARGET
#include "database/line_scan_walk.h"

namespace database {

bool BytePairs::Add(char first, char second) {
  for (int i = 0; i < count_; ++i) {
    // Looked up before the room check, so a full set still accepts a pair it holds: with AA, BB,
    // CC and DD held, BB gives true, EE false.
    if (first_[i] == first && second_[i] == second) return true;
  }
  if (count_ == kMax || first == kLineEnd || second == kLineEnd) return false;
  first_[count_] = first;
  second_[count_] = second;
  ++count_;
  return true;
}

QUORBIX_LINE_FORM(Plain, platform::PlainForm)
#if defined(__x86_64__)
QUORBIX_LINE_FORM(Sse2, platform::BlockForm<platform::Sse2Blocks>)
#endif

namespace {

// Every form this processor runs, narrowest first.
std::vector<LineScanForm> Runnable() {
  // Needs no processor check, so back() always has an element; wider forms must be added after
  // narrower ones.
  std::vector<LineScanForm> forms{{"plain", ScanLinePlain, ScanLinesPlain, PassLinesPlain}};
#if defined(__x86_64__)
  const platform::MaskForms cpu = platform::RunnableMaskForms();
  if (cpu.sse2) forms.push_back({"sse2", ScanLineSse2, ScanLinesSse2, PassLinesSse2});
  if (cpu.avx2) forms.push_back({"avx2", ScanLineAvx2, ScanLinesAvx2, PassLinesAvx2});
  if (cpu.avx512) forms.push_back({"avx512", ScanLineAvx512, ScanLinesAvx512, PassLinesAvx512});
#endif
  return forms;
}

// Chosen when the program is loaded, before anything scans; never changed afterwards.
const LineScanForm kChosen = Runnable().back();

}  // namespace

bool ScanLine(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  return kChosen.scan_line(bytes, pairs, out);
}

std::size_t ScanLines(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                      LineSpan* out) {
  return kChosen.scan_lines(bytes, pairs, most, out);
}

Passed PassLines(std::string_view bytes, const LinePass& pass) {
  return kChosen.pass_lines(bytes, pass);
}

// Builds a fresh list, so a caller changing it leaves kChosen alone.
std::vector<LineScanForm> LineScanForms() { return Runnable(); }

}  // namespace database
