#include "database/line_scan.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace database {
namespace {

using namespace std::string_literals;

using LineScanner = bool (*)(std::string_view, const BytePairs&, LineFacts*);
using LinesScanner = std::size_t (*)(std::string_view, const BytePairs&, std::size_t, LineSpan*);
using LinePasser = Passed (*)(std::string_view, const LinePass&);

// A pass over lines as most tests here ask for it: the bytes passed over, *lines the units.
std::size_t Pass(LinePasser passer, std::string_view bytes, const BytePairs& pairs,
                 std::string_view start, std::size_t most, bool entries, std::size_t* lines,
                 const FieldTest* test = nullptr) {
  LinePass pass;
  pass.pairs = pairs;
  pass.start = start;
  pass.most = most;
  pass.entries = entries;
  pass.test = test;
  const Passed passed = passer(bytes, pass);
  *lines = passed.units;
  return passed.bytes;
}

// What ScanLine promises, said the slow way: the first carriage return, the commas before it,
// the refused bytes, the pairs wholly before it.
bool Reference(std::string_view bytes, const BytePairs& pairs, LineFacts* out) {
  const std::size_t end = bytes.find('\r');
  if (end == std::string_view::npos) return false;
  const std::string_view line = bytes.substr(0, end);
  if (line.find_first_of("\"\n\x1A"s + '\0') != std::string_view::npos) return false;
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

void ExpectSame(std::string_view bytes, const BytePairs& pairs, const std::string& label) {
  LineFacts want;
  const bool decided = Reference(bytes, pairs, &want);
  std::vector<LineScanner> scanners{ScanLine};
  for (const LineScanForm& form : LineScanForms()) scanners.push_back(form.scan_line);
  for (std::size_t s = 0; s < scanners.size(); ++s) {
    LineFacts got;
    ASSERT_EQ(decided, scanners[s](bytes, pairs, &got)) << label << " form " << s;
    if (!decided) continue;
    EXPECT_EQ(want.end, got.end) << label << " form " << s;
    EXPECT_EQ(want.commas, got.commas) << label << " form " << s;
    EXPECT_EQ(want.pair, got.pair) << label << " form " << s;
  }
}

TEST(LineScanTest, LineShapes) {
  BytePairs pairs;
  ASSERT_TRUE(pairs.Add('F', 'R'));
  ASSERT_TRUE(pairs.Add('A', 'B'));
  const std::string long_name(70, 'S');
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

TEST(LineScanTest, PairsRefusedAndWithout) {
  BytePairs full;
  for (char c : {'A', 'B', 'C', 'D'}) EXPECT_TRUE(full.Add(c, c));
  EXPECT_FALSE(full.Add('E', 'E'));
  EXPECT_TRUE(full.Add('B', 'B'));  // held already
  EXPECT_EQ(BytePairs::kMax, full.count());
  BytePairs with_return;
  EXPECT_FALSE(with_return.Add('\r', 'A'));
  EXPECT_FALSE(with_return.Add('A', '\r'));
  EXPECT_EQ(0, with_return.count());
  ExpectSame("AB,B,C,D,E\r\n", with_return, "no pairs");
}

// Random lines over the bytes that matter, every length up to a few blocks, one to four pairs:
// every form agrees with the reference.
TEST(LineScanTest, EveryFormAgreesOnRandomBytes) {
  const std::string alphabet = "FRAB,,,,,xyz \r\r\n\"\x1A"s + '\0';
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    BytePairs pairs;
    const int count = static_cast<int>(random() % 5);
    for (int k = 0; k < count; ++k) pairs.Add("FRAB"[random() % 4], "FRAB"[random() % 4]);
    std::string bytes;
    const std::size_t length = random() % 100;
    for (std::size_t i = 0; i < length; ++i) {
      // Few refused bytes, so that many lines come out whole.
      bytes += random() % 10 == 0 ? alphabet[random() % alphabet.size()] : "FRAB,xyz"[random() % 8];
    }
    bytes.insert(random() % (bytes.size() + 1), "\r\n");
    ExpectSame(bytes, pairs, bytes);
  }
}

// What PassLines promises, line by line through the reference scan.
std::size_t PassedReference(std::string_view bytes, const BytePairs& pairs,
                            std::string_view start, std::size_t most, bool entries,
                            std::size_t* lines, const FieldTest* test = nullptr) {
  std::size_t pos = 0;
  std::size_t entry = 0;
  *lines = 0;
  LineFacts facts;
  while (*lines < most && Reference(bytes.substr(pos), pairs, &facts) && !facts.pair &&
         bytes.substr(pos, facts.end).starts_with(start) &&
         (test == nullptr || test->passable(test->context, bytes.substr(pos, facts.commas[0])))) {
    const std::size_t end = pos + facts.end;
    if (end + 1 >= bytes.size()) break;
    pos = end + 1 + (bytes[end + 1] == '\n' ? 1 : 0);
    std::string_view last = bytes.substr(0, end);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    if (entries && last.back() == '*') continue;
    entry = pos;
    ++*lines;
  }
  return entry;
}

void ExpectSamePassed(std::string_view bytes, const BytePairs& pairs, std::string_view start,
                      std::size_t most, bool entries, const std::string& label,
                      const FieldTest* test = nullptr) {
  std::size_t want_lines = 0;
  const std::size_t want = PassedReference(bytes, pairs, start, most, entries, &want_lines, test);
  std::vector<LinePasser> passers{PassLines};
  for (const LineScanForm& form : LineScanForms()) passers.push_back(form.pass_lines);
  for (std::size_t s = 0; s < passers.size(); ++s) {
    std::size_t lines = 0;
    EXPECT_EQ(want, Pass(passers[s], bytes, pairs, start, most, entries, &lines, test))
        << label << " form " << s;
    EXPECT_EQ(want_lines, lines) << label << " form " << s;
  }
}

TEST(LineScanTest, PassesLinesWithoutPairs) {
  BytePairs pairs;
  ASSERT_TRUE(pairs.Add('F', 'R'));
  const std::string plain = "SMITH,JOHN,,IT7582,AB(1)\r\n";  // 27 bytes
  std::string many;
  for (int i = 0; i < 40; ++i) many += plain;
  const std::string goes_on = "A,B,C,D,AB(1)*\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t most;
    std::size_t lines;    // passed over, each line on its own
    std::size_t entries;  // passed over by entries
  };
  const Case cases[] = {
      {"many lines, then the end of the bytes", many, 1000, 40, 40},
      {"a carriage return as the last byte", many + "A,B,C,D,E\r", 1000, 40, 40},
      {"many lines, then a byte 26", many + "\x1A", 1000, 40, 40},
      {"as many as asked for", many + "\x1A", 7, 7, 7},
      {"a line with the pair stops", many + "A,B,C,FR8080,E\r\n" + many, 1000, 40, 40},
      {"an entry of two lines", goes_on + plain + "\x1A", 1000, 2, 1},
      {"an entry whose mark has blanks after it", "A,B,C,D,AB(1)*  \r\n" + plain + "\x1A", 1000,
       2, 1},
      {"an entry cut by the pair", many + goes_on + "A,B,C,FR8080,E\r\n", 1000, 41, 40},
      {"an entry cut by the end of the bytes", many + goes_on + goes_on, 1000, 42, 40},
      {"entries count as one each", goes_on + goes_on + plain + plain + "\x1A", 2, 2, 2},
      {"a quoted line stops", many + "\"A\",B,C,D,E\r\n" + many, 1000, 40, 40},
      {"a line of six fields stops", many + "A,B,C,D,E,F\r\n" + many, 1000, 40, 40},
      {"lines ended by a carriage return alone", "A,B,C,D,E\rA,B,C,D,E\r\x1A", 1000, 2, 2},
      {"the pair split by a line end is no pair", "A,B,C,D,F\r\nR,B,C,D,E\r\n\x1A", 1000, 2, 2},
      {"nothing", "", 1000, 0, 0},
  };
  for (const Case& c : cases) {
    std::size_t lines = 0;
    Pass(PassLines, c.bytes, pairs, "", c.most, false, &lines);
    EXPECT_EQ(c.lines, lines) << c.name;
    Pass(PassLines, c.bytes, pairs, "", c.most, true, &lines);
    EXPECT_EQ(c.entries, lines) << c.name << " by entries";
    ExpectSamePassed(c.bytes, pairs, "", c.most, false, c.name);
    ExpectSamePassed(c.bytes, pairs, "", c.most, true, c.name);
  }
}

TEST(LineScanTest, PassesLinesThatBeginWithAStart) {
  const BytePairs none;
  const std::string smith = "SMITH,JOHN,,IT7582,AB(1)\r\n";
  const std::pair<std::string, std::size_t> cases[] = {
      {smith + smith + "SMITHSON,A,,,\r\n" + smith + "\x1A", 2},
      {smith + " SMITH,A,,,\r\n\x1A", 1},  // the same surname, but not the same bytes
      {smith + "SMITH ,A,,,\r\n\x1A", 1},
      {"SMIT,A,,,\r\n" + smith, 0},
      {smith + "SMITH,\"A\",,,\r\n\x1A", 1},  // not plain
  };
  for (const auto& [bytes, passed] : cases) {
    std::size_t lines = 0;
    Pass(PassLines, bytes, none, "SMITH,", 100, false, &lines);
    EXPECT_EQ(passed, lines) << bytes;
    ExpectSamePassed(bytes, none, "SMITH,", 100, false, bytes);
  }
}

// A first-field test: a field that holds a "9" is not passable.
bool WithoutNine(const void*, std::string_view field) {
  return field.find('9') == std::string_view::npos;
}

TEST(LineScanTest, PassesLinesWhoseFirstFieldIsPassable) {
  const FieldTest test{WithoutNine, nullptr};
  const BytePairs none;
  BytePairs fr;
  ASSERT_TRUE(fr.Add('F', 'R'));
  const std::string smith = "SMITH,JOHN,,IT7582,AB(1)\r\n";
  const std::string long_name(70, 'S');  // its first comma lies in the window after its start
  struct Case {
    const char* name;
    std::string bytes;
    const BytePairs& pairs;
    std::size_t lines;
  };
  const Case cases[] = {
      {"a run of one field, then one the test refuses",
       smith + smith + "SMITH9,A,,,\r\n" + smith + "\x1A", none, 2},
      {"the field the test refuses after others it passes",
       smith + "SMYTH,A,,,\r\n" + "SMITH,A,,,\r\n" + "S9,A,,,\r\n" + "\x1A", none, 3},
      {"a refused field first", "9,A,,,\r\n" + smith + "\x1A", none, 0},
      {"the same surname with a blank is other bytes",
       smith + " SMITH,A,,,\r\n" + "SMITH9 ,A,,,\r\n\x1A", none, 2},
      {"an empty first field", ",A,,,\r\n,B,,,\r\n" + smith + "\x1A", none, 3},
      {"a 9 in another field does not count", "SMITH,A9,,,\r\n" + smith + "\x1A", none, 2},
      {"a first field over a window boundary",
       smith + smith + long_name + ",A,,,\r\n" + long_name + ",B,,,\r\n" + long_name +
           "9,C,,,\r\n" + smith + "\x1A",
       none, 4},
      {"a line after it that is short",
       long_name + ",A,,,\r\n" + "S,A,,,\r\n" + "9,A,,,\r\n" + "\x1A", none, 2},
      {"the pair still stops", smith + "SMITH,A,,FR8080,\r\n" + smith + "\x1A", fr, 1},
      {"a line that is not plain still stops", smith + "SMITH,\"A\",,,\r\n" + smith + "\x1A",
       none, 1},
  };
  for (const Case& c : cases) {
    std::size_t lines = 0;
    Pass(PassLines, c.bytes, c.pairs, "", 100, false, &lines, &test);
    EXPECT_EQ(c.lines, lines) << c.name;
    ExpectSamePassed(c.bytes, c.pairs, "", 100, false, c.name, &test);
    ExpectSamePassed(c.bytes, c.pairs, "", 100, true, c.name, &test);
    ExpectSamePassed(c.bytes, c.pairs, "", 2, false, c.name, &test);
  }
}

// Random runs of lines whose first fields repeat, now and then change, and may be long: every
// form passes over what the reference passes over with the first-field test.
TEST(LineScanTest, EveryFormPassesTheSameFirstFields) {
  const FieldTest test{WithoutNine, nullptr};
  const std::string names[] = {"S", "SA", "SAB", "", " S", "S ", "S9", std::string(61, 'S'),
                               std::string(70, 'S'), std::string(60, 'S') + "9"};
  const std::string odd = "\"\n\x1A*,9"s + '\0';
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    BytePairs pairs;
    if (round % 2 == 0) pairs.Add('F', 'R');
    std::string bytes;
    std::string name = names[0];
    const int lines = static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      if (random() % 4 == 0) name = names[random() % std::size(names)];
      std::string line = name + ",A,B" + std::string(random() % 30, 'X') + ",IT8080,AB(1)";
      if (random() % 3 == 0) line += '*';
      if (random() % 12 == 0) line[random() % line.size()] = odd[random() % odd.size()];
      if (random() % 30 == 0) line += ",FR8080";
      bytes += line + (random() % 5 == 0 ? "\r" : "\r\n");
    }
    if (random() % 2 == 0) bytes += "\x1A";
    ExpectSamePassed(bytes, pairs, "", 1 + random() % 40, round % 3 == 0, bytes, &test);
  }
}

// A random run of lines, most of them plain, long enough to cross several windows; and one to
// four random pairs (none, when without_pairs) into *pairs.
std::string RandomLines(std::mt19937& random, BytePairs* pairs, bool without_pairs = false) {
  const std::string odd = "\"\n\x1A* "s + '\0';
  const int count = without_pairs ? 0 : 1 + static_cast<int>(random() % 4);
  for (int k = 0; k < count; ++k) pairs->Add("FRABX"[random() % 5], "FRABX"[random() % 5]);
  std::string bytes;
  const int lines = static_cast<int>(random() % 12);
  for (int l = 0; l < lines; ++l) {
    std::string line;
    for (int f = 0; f < 5; ++f) {
      if (f > 0) line += ',';
      const int length = static_cast<int>(random() % 14);
      for (int k = 0; k < length; ++k) line += "FRABXYZ0189"[random() % 11];
    }
    if (random() % 6 == 0) line[random() % line.size()] = odd[random() % odd.size()];
    if (random() % 10 == 0) line += ",";
    bytes += line + (random() % 5 == 0 ? "\r" : "\r\n");
  }
  if (random() % 2 == 0) bytes += "\x1A";
  return bytes;
}

// Random runs of lines over every window boundary: every form passes over what the reference
// passes over.
TEST(LineScanTest, EveryFormPassesTheSameLines) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    BytePairs pairs;
    const std::string bytes = RandomLines(random, &pairs);
    // Now and then the start of the first line as the start every line must have.
    const std::string start = round % 3 == 0 ? bytes.substr(0, random() % 4) : "";
    ExpectSamePassed(bytes, pairs, start, 1 + random() % 16, round % 2 == 0, bytes);
  }
}

// What ScanLines promises, line by line through the reference scan.
std::vector<LineSpan> ScannedReference(std::string_view bytes, const BytePairs& pairs,
                                       std::size_t most) {
  std::vector<LineSpan> spans;
  std::size_t pos = 0;
  LineSpan span;
  while (spans.size() < most && Reference(bytes.substr(pos), pairs, &span.facts)) {
    const std::size_t end = pos + span.facts.end;
    if (end + 1 >= bytes.size()) break;
    span.start = pos;
    span.length = span.facts.end + 1 + (bytes[end + 1] == '\n' ? 1 : 0);
    spans.push_back(span);
    pos += span.length;
  }
  return spans;
}

// Random runs of lines, with pairs and without: every form finds the lines the reference finds,
// each with its commas, end, pair and length.
TEST(LineScanTest, EveryFormScansTheSameLines) {
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    BytePairs pairs;
    const std::string bytes = RandomLines(random, &pairs, round % 3 == 0);
    const std::size_t most = 1 + random() % 16;
    const std::vector<LineSpan> want = ScannedReference(bytes, pairs, most);
    std::vector<LinesScanner> scanners{ScanLines};
    for (const LineScanForm& form : LineScanForms()) scanners.push_back(form.scan_lines);
    for (std::size_t s = 0; s < scanners.size(); ++s) {
      std::vector<LineSpan> got(most);
      ASSERT_EQ(want.size(), scanners[s](bytes, pairs, most, got.data())) << bytes << " " << s;
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].start, got[i].start) << bytes << " form " << s << " line " << i;
        EXPECT_EQ(want[i].length, got[i].length) << bytes << " form " << s << " line " << i;
        EXPECT_EQ(want[i].facts.end, got[i].facts.end) << bytes << " form " << s;
        EXPECT_EQ(want[i].facts.commas, got[i].facts.commas) << bytes << " form " << s;
        EXPECT_EQ(want[i].facts.pair, got[i].facts.pair) << bytes << " form " << s;
      }
    }
  }
}

}  // namespace
}  // namespace database
