#include "platform/byte_scan.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::string_literals;

// What ScanLine promises, said the slow way: the first carriage return, the commas before it,
// the refused bytes, the pairs wholly before it.
bool Reference(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  // Everything after this position is cut off before the other checks, so refused bytes, commas or
  // pairs in a following line have no effect.
  const std::size_t end = bytes.find('\r');
  if (end == std::string_view::npos) return false;
  const std::string_view line = bytes.substr(0, end);
  // The zero byte is appended as a character because the set is a counted string; find_first_of
  // then looks for all four bytes, zero included.
  if (line.find_first_of("\"\n\x1A"s + '\0') != std::string_view::npos) return false;
  int commas = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (line[i] != ',') continue;
    // A fifth comma is refused before the store below, which would otherwise write past the four
    // positions.
    if (commas == LineFacts::kCommas) return false;
    out->commas[commas++] = i;
  }
  if (commas != LineFacts::kCommas) return false;
  out->end = end;
  out->pair = false;
  for (int k = 0; k < pairs.count(); ++k) {
    // The braces build a string of exactly two characters. As the search covers the line alone, F
    // just before the carriage return and R just after it do not make a pair.
    if (line.find(std::string{pairs.first(k), pairs.second(k)}) != std::string_view::npos) {
      out->pair = true;
    }
  }
  return true;
}

void ExpectSame(std::string_view bytes, const BytePairs& pairs, const std::string& label) {
  LineFacts want;
  const bool decided = Reference(bytes, pairs, &want);
  const LineScanner scanners[] = {LineScanners()[0], LineScanners()[1], LineScanners()[2],
                                  ScanLine};
  for (int s = 0; s < 4; ++s) {
    LineFacts got;
    ASSERT_EQ(decided, scanners[s](bytes, pairs, &got)) << label << " form " << s;
    if (!decided) continue;
    EXPECT_EQ(want.end, got.end) << label << " form " << s;
    EXPECT_EQ(want.commas, got.commas) << label << " form " << s;
    EXPECT_EQ(want.pair, got.pair) << label << " form " << s;
  }
}

TEST(ByteScanTest, LineShapes) {
  BytePairs pairs;
  ASSERT_TRUE(pairs.Add('F', 'R'));
  ASSERT_TRUE(pairs.Add('A', 'B'));
  // Longer than the widest block of 64 bytes, so the first comma falls in the second block in
  // every form.
  const std::string long_name(70, 'S');
  // Positions are chosen against blocks of 16, 32 and 64 bytes. With 15 X, F is byte 15 and R byte
  // 16; with 31 X they are bytes 31 and 32. After the eight bytes "A,B,C,D,", 23 X put the
  // carriage return at 31, the last byte of a block, and 24 X put it at 32, the first of the next;
  // 56 X start the pair at 64.
  const std::string cases[] = {
      "A,B,C,D,E\r\n",
      "A,B,C,D,E\r",
      "A,B,C,D,E",
      "A,B,C,D\r\n",
      "A,B,C,D,E,F\r\n",
      ",,,,\r\n",
      "FR,B,C,D,E\r\n",
      "A,B,C,D,FR\r\n",
      "A,B,C,D,F\rR",
      "A,B,C,D,E\r\nFR,B,C,D,E\r\n",  // the pair in the next line is not this line's
      "\"A\",B,C,D,E\r\n",
      "A\n,B,C,D,E\r\n",
      "A,B\x1A,C,D,E\r\n",
      "A,B,C,D,E\0\r\n"s,
      "A,B,C,D,E\r\n\"",
      long_name + ",B,C,D,E\r\n",
      long_name + "F,R,C,D,E\r\n",
      long_name + ",B,C,D,EF\r\n",
      // Pairs and line ends on either side of every block boundary.
      std::string(15, 'X') + "FR,B,C,D,E\r\n",
      std::string(31, 'X') + "F" + "R,B,C,D,E\r\n",
      "A,B,C,D," + std::string(22, 'X') + "A\rB",
      "A,B,C,D," + std::string(23, 'X') + "\r\n",
      "A,B,C,D," + std::string(24, 'X') + "\r\n",
      "A,B,C,D," + std::string(56, 'X') + "AB\r\n",
  };
  for (const std::string& c : cases) ExpectSame(c, pairs, c);
}

TEST(ByteScanTest, PairsRefusedAndWithout) {
  BytePairs full;
  for (char c : {'A', 'B', 'C', 'D'}) EXPECT_TRUE(full.Add(c, c));
  EXPECT_FALSE(full.Add('E', 'E'));
  EXPECT_TRUE(full.Add('B', 'B'));  // held already
  // Neither the refused fifth pair nor the repeated one changed the set.
  EXPECT_EQ(BytePairs::kMax, full.count());
  BytePairs with_return;
  EXPECT_FALSE(with_return.Add('\r', 'A'));
  EXPECT_FALSE(with_return.Add('A', '\r'));
  EXPECT_EQ(0, with_return.count());
  // Both refusals left the set empty, so the "AB" in this line must not be reported as a pair.
  ExpectSame("AB,B,C,D,E\r\n", with_return, "no pairs");
}

// Random lines over the bytes that matter, every length up to a few blocks, one to four pairs:
// every form agrees with the reference.
TEST(ByteScanTest, EveryFormAgreesOnRandomBytes) {
  const std::string alphabet = "FRAB,,,,,xyz \r\r\n\"\x1A"s + '\0';
  // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    BytePairs pairs;
    // Gives 0 to 4 draws. The same pair may be drawn twice and is then held once, so the set can
    // be smaller than the count.
    const int count = static_cast<int>(random() % 5);
    for (int k = 0; k < count; ++k) pairs.Add("FRAB"[random() % 4], "FRAB"[random() % 4]);
    std::string bytes;
    const std::size_t length = random() % 100;
    for (std::size_t i = 0; i < length; ++i) {
      // Few refused bytes, so that many lines come out whole.
      bytes += random() % 10 == 0 ? alphabet[random() % alphabet.size()] : "FRAB,xyz"[random() % 8];
    }
    // Guarantees at least one carriage return, at any place from the front to the very end;
    // without it many inputs would be refused for that reason alone.
    bytes.insert(random() % (bytes.size() + 1), "\r\n");
    ExpectSame(bytes, pairs, bytes);
  }
}

}  // namespace
}  // namespace platform
