#include "database/line_scan.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/test_line_scan_reference.h"
#include "doubles/guarded_bytes.h"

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

// What ScanLine promises, said the slow way.
constexpr auto Reference = reference::ScanLine;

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

// A first-field test: a field that holds a "9" is not passable. Nor is one holding a comma,
// which no first field holds: a pass that hands the test more than the field fails there.
FieldAnswer WithoutNine(const void*, std::string_view field) {
  return field.find_first_of("9,") == std::string_view::npos;
}

// A test whose answer rests on a field's first two bytes: passable unless they hold a "9".
FieldAnswer FirstTwoWithoutNine(const void*, std::string_view field) {
  return {field.substr(0, 2).find('9') == std::string_view::npos, 2};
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

// What a pass over lines promises in every mode (LinePass), said the slow way.
Passed PassedReference(std::string_view bytes, const LinePass& pass) {
  return reference::PassLines(bytes, pass);
}

// A check that allows the counts of a script in turn (then one at a time), counting its calls.
struct ScriptedCheck {
  std::vector<std::size_t> allowed;
  std::size_t calls = 0;
  static std::size_t Before(void* context) {
    ScriptedCheck& check = *static_cast<ScriptedCheck*>(context);
    const std::size_t n = check.calls < check.allowed.size() ? check.allowed[check.calls] : 1;
    ++check.calls;
    return n;
  }
};

// Every form (and the chosen one) passes over what the reference passes over, with the same
// calls of the check.
void ExpectSamePass(std::string_view bytes, const LinePass& pass, const std::string& label,
                    const std::vector<std::size_t>& allowed = {}) {
  ScriptedCheck want_check{allowed};
  LinePass reference = pass;
  if (pass.check.before != nullptr) reference.check = {ScriptedCheck::Before, &want_check};
  const Passed want = PassedReference(bytes, reference);
  std::vector<std::pair<std::string, LinePasser>> passers{{"chosen", PassLines}};
  for (const LineScanForm& form : LineScanForms()) passers.emplace_back(form.name, form.pass_lines);
  for (const auto& [name, passer] : passers) {
    ScriptedCheck check{allowed};
    LinePass mine = pass;
    if (pass.check.before != nullptr) mine.check = {ScriptedCheck::Before, &check};
    const Passed got = passer(bytes, mine);
    EXPECT_EQ(want.bytes, got.bytes) << label << " form " << name;
    EXPECT_EQ(want.units, got.units) << label << " form " << name;
    EXPECT_EQ(want_check.calls, check.calls) << label << " form " << name;
  }
}

TEST(LineScanTest, PassesQuotedRecordsByTheReadersRules) {
  BytePairs fr;
  ASSERT_TRUE(fr.Add('F', 'R'));
  const std::string plain = "SMITH,JOHN,,IT7582,AB(1)\r\n";
  struct Case {
    const char* name;
    std::string line;  // between plain lines
    int pair_field;
    bool passed;       // with quoted
  };
  const Case cases[] = {
      {"a quoted name", "\"SMITH, JR\",JOHN,,IT7582,AB(1)\r\n", kCountries, true},
      {"quotes with blanks around them", "  \"A\"  ,B,C,IT7582,AB(1)\r\n", kCountries, true},
      {"a quoted field holding a line end", "A,\"B\r\nC\",,IT7582,AB(1)\r\n", kCountries, true},
      {"a quoted field holding a line feed and byte 0", "A,\"B\n\0C\",,IT7582,AB(1)\r\n"s,
       kCountries, true},
      {"the pair inside quotes in the field", "A,B,C,\"FR8080\",AB(1)\r\n", kCountries, false},
      {"the pair inside quotes in another field", "\"FRANK\",B,C,IT7582,AB(1)\r\n", kCountries,
       true},
      {"the pair anywhere, by whole lines", "\"FRANK\",B,C,IT7582,AB(1)\r\n", kWholeLine, false},
      {"the pair in the sources field", "\"FRANK\",B,C,IT7582,FR(1)\r\n", kSources, false},
      {"bytes after the closing quote", "\"A\"x,B,C,IT7582,AB(1)\r\n", kCountries, false},
      {"an unclosed quote", "\"A,B,C,IT7582,AB(1)\r\n", kCountries, false},
      {"byte 26 inside quotes", "\"A\x1A\",B,C,IT7582,AB(1)\r\n", kCountries, false},
      {"a lone line feed outside quotes", "\"A\",B\n,C,IT7582,AB(1)\r\n", kCountries, false},
      {"a quote inside an unquoted field", "A\"B,C,D,IT7582,AB(1)\r\n", kCountries, true},
      {"five fields closed by commas", "\"A\",B,C,IT7582,AB(1),\r\n", kCountries, false},
      {"four fields", "\"A\",B,IT7582,AB(1)\r\n", kCountries, false},
      {"the last field quoted", "A,B,C,IT7582,\"AB(1)\"\r\n", kCountries, true},
      {"a line feed before a quoted field", "A,\n\"B\",C,IT7582,AB(1)\r\n", kCountries, false},
  };
  for (const Case& c : cases) {
    const std::string bytes = plain + plain + c.line + plain + "\x1A";
    LinePass pass;
    pass.pairs = fr;
    pass.pair_field = c.pair_field;
    pass.most = 100;
    pass.quoted = true;
    EXPECT_EQ(c.passed ? 4u : 2u, PassLines(bytes, pass).units) << c.name;
    ExpectSamePass(bytes, pass, c.name);
    pass.quoted = false;
    EXPECT_EQ(2u, PassLines(bytes, pass).units) << c.name << " without quoted";
    ExpectSamePass(bytes, pass, std::string(c.name) + " without quoted");
  }
}

TEST(LineScanTest, PassesLinesWithoutThePairsInTheirField) {
  BytePairs fr;
  ASSERT_TRUE(fr.Add('F', 'R'));
  const std::string plain = "SMITH,JOHN,,IT7582,AB(1)\r\n";
  const std::string long_name(70, 'S');
  struct Case {
    const char* name;
    std::string line;
    int pair_field;
    bool passed;
  };
  const Case cases[] = {
      {"the pair in the surname", "FRANK,JOHN,,IT7582,AB(1)\r\n", kCountries, true},
      {"the pair in the countries", "SMITH,JOHN,,FR7582,AB(1)\r\n", kCountries, false},
      {"the pair in the countries, not first", "SMITH,JOHN,,IT7582FR8090,AB(1)\r\n", kCountries,
       false},
      {"the pair across the comma before", "SMITH,JOHN,F,R7582,AB(1)\r\n", kCountries, true},
      {"the pair across the comma after", "SMITH,JOHN,,IT75F,R(1)\r\n", kCountries, true},
      {"the pair in the sources", "SMITH,JOHN,,IT7582,FR(1)\r\n", kSources, false},
      {"the pair in the countries, asked of the sources", "A,B,,FR7582,AB(1)\r\n", kSources, true},
      {"the pair at the end of the sources", "A,B,,IT7582,AB(1)FR\r\n", kSources, false},
      {"a long first field, the pair in the countries", long_name + ",J,,FR7582,AB(1)\r\n",
       kCountries, false},
      {"a long first field, the pair in the surname", long_name + "FR,J,,IT7582,AB(1)\r\n",
       kCountries, true},
      {"the countries across a window", "A,B," + std::string(58, 'C') + ",IT75FR,AB(1)\r\n",
       kCountries, false},
      {"the pair across a window", "A,B," + std::string(60, 'C') + ",FR,AB(1)\r\n", kCountries,
       false},
  };
  for (const Case& c : cases) {
    for (std::size_t lead = 0; lead < 64; lead += 7) {  // the line at every place in a window
      const std::string bytes = std::string(lead, 'x') + ",,,,\r\n" + plain + c.line + plain +
                                "\x1A";
      LinePass pass;
      pass.pairs = fr;
      pass.pair_field = c.pair_field;
      pass.most = 100;
      EXPECT_EQ(c.passed ? 4u : 2u, PassLines(bytes, pass).units) << c.name << " lead " << lead;
      ExpectSamePass(bytes, pass, c.name);
    }
  }
}

TEST(LineScanTest, MakesTheChecksItselfBeforeEveryUnitItWasNotAllowed) {
  const std::string plain = "SMITH,JOHN,,IT7582,AB(1)\r\n";
  std::string many;
  for (int i = 0; i < 30; ++i) many += plain;
  BytePairs fr;
  ASSERT_TRUE(fr.Add('F', 'R'));
  ScriptedCheck check{{5, 1, 10}};
  LinePass pass;
  pass.pairs = fr;
  pass.most = 3;
  pass.check = {ScriptedCheck::Before, &check};
  // 3 allowed, then checks allowing 5, 1, 10 and 1 at a time: 3 + 5 + 1 + 10 + 1 + 1 ... = 30.
  const Passed passed = PassLines(many + "\x1A", pass);
  EXPECT_EQ(many.size(), passed.bytes);
  EXPECT_EQ(1u, passed.units);  // since the last check
  EXPECT_EQ(14u, check.calls);  // 3 + 5 + 1 + 10 = 19 units, then 11 checks for 11 more
  ExpectSamePass(many + "\x1A", pass, "scripted checks", {5, 1, 10});
}

// Quoted fields as whole windows take them: a quoted sources field whose value ends with the
// continuation mark (the entry goes on), blanks after a closing quote, quoted fields holding
// commas, line ends and codes and running over window boundaries, next to quotes the reader
// takes as plain bytes; each record put after plain lines of every length, so that its quotes
// fall on every place of a window. Every form passes over what the reference passes over, as
// entries and as records, with the checks falling among them.
TEST(LineScanTest, QuotedFieldsInWholeWindowsPassAsTheReaderReadsThem) {
  BytePairs fr;
  ASSERT_TRUE(fr.Add('F', 'R'));
  const std::string quoted[] = {
      "SMITH,JOHN,,IT7582,\"AB(1)*\"\r\nSMITH,JOHN,,,CD(2)\r\n",
      "SMITH,JOHN,,IT7582,\"AB(1)*\"  \r\nSMITH,JOHN,,,CD(2)\r\n",
      "SMITH,JOHN,,IT7582,\"AB(1)* \"\r\n",
      "SMITH,\"JOHN\" ,\"\",IT7582,AB(1)\r\n",
      "\"SMITH, JR., OF " + std::string(70, 'X') + "\",JOHN,,IT7582,AB(1)\r\n",
      "SMITH,JOHN,,\"IT7582\r\nFR1010, " + std::string(50, 'Y') + "\",AB(1)\r\n",
      "SMITH,JOHN,\"FR\",IT7582,\"FR(1)\"\r\n",
      "SMITH,JOHN,,\"FR1010\",AB(1)\r\n",
      "SMITH,JO\"HN,,IT7582,AB(1)\r\n",
      "SMITH,\"JO\"HN,,IT7582,AB(1)\r\n",
      "SMITH, \"JOHN\",,IT7582,AB(1)\r\n",
      "SMITH,\"JOHN,,IT7582,AB(1)\r\n",
  };
  for (const std::string& record : quoted) {
    for (std::size_t lead = 0; lead < 70; ++lead) {
      const std::string before = "JONES,ANN,," + std::string(lead, 'D') + ",AB(1)\r\n";
      const std::string bytes = before + before + record + before + std::string(64, 'E') + "\r\n";
      for (const bool entries : {false, true}) {
        for (const int field : {kCountries, kSources}) {
          LinePass pass;
          pass.pairs = fr;
          pass.pair_field = field;
          pass.quoted = true;
          pass.entries = entries;
          pass.most = 2;
          pass.check = {ScriptedCheck::Before, nullptr};
          ExpectSamePass(bytes, pass, testing::PrintToString(bytes), {1, 2, 1});
        }
      }
    }
  }
}

// Random lines with quotes, pairs in every field, entries, starts and first-field tests, over
// every window boundary, with and without checks: every form passes over what the reference
// passes over.
TEST(LineScanTest, EveryFormPassesTheSameInEveryMode) {
  const FieldTest tests[] = {{WithoutNine, nullptr}, {FirstTwoWithoutNine, nullptr}};
  std::mt19937 random(29);
  const std::string odd = "\"\"\"\n\x1A*  \t9\r,"s + '\0';
  for (int round = 0; round < 6000; ++round) {
    LinePass pass;
    const std::string bytes = [&] {
      std::string out;
      const int lines = static_cast<int>(random() % 10);
      for (int l = 0; l < lines; ++l) {
        std::string line;
        for (int f = 0; f < 5; ++f) {
          if (f > 0) line += ',';
          std::string field;
          const int length = static_cast<int>(random() % 16);
          for (int k = 0; k < length; ++k) field += "FRABXY0189 "[random() % 11];
          if (random() % 4 == 0) field = (random() % 3 == 0 ? " \"" : "\"") + field + "\"";
          line += field;
        }
        if (random() % 3 == 0) line += '*';
        if (random() % 5 == 0) line.insert(random() % line.size(), 1, odd[random() % odd.size()]);
        out += line + (random() % 5 == 0 ? "\r" : "\r\n");
      }
      if (random() % 2 == 0) out += "\x1A";
      return out;
    }();
    const int pairs = static_cast<int>(random() % 3);
    for (int k = 0; k < pairs; ++k) pass.pairs.Add("FRAB"[random() % 4], "FRAB"[random() % 4]);
    pass.pair_field = static_cast<int>(random() % 6) - 1;
    pass.quoted = random() % 2 == 0;
    pass.entries = random() % 2 == 0;
    if (random() % 4 == 0) pass.start = std::string_view(bytes).substr(0, random() % 3);
    if (random() % 3 == 0) pass.test = &tests[random() % 2];
    pass.most = 1 + random() % 8;
    std::vector<std::size_t> allowed;
    if (random() % 2 == 0) {
      pass.check = {ScriptedCheck::Before, nullptr};
      for (int k = 0; k < 4; ++k) allowed.push_back(1 + random() % 4);
    }
    ExpectSamePass(bytes, pass, testing::PrintToString(bytes), allowed);
  }
}

// A test whose answer rests on a field's bytes up to its first digit: passable unless that
// digit is a "9" (and when the field holds none, on the whole field).
FieldAnswer FirstDigitNotNine(const void*, std::string_view field) {
  const std::size_t digit = field.find_first_of("0123456789");
  if (digit == std::string_view::npos) return true;
  return {field[digit] != '9', digit + 1};
}

// Long runs of lines whose first fields share their first bytes, as sorted surnames do, with
// lines of every length (so that carriage returns and line feeds fall on every place of a
// window and across its end), now and then a quote, a lone line feed, a byte 0 or a comma too
// many, a first field longer than sixteen bytes or one the test refuses: every form passes over
// what the reference passes over, with the same checks.
TEST(LineScanTest, EveryFormPassesLongRunsOfFirstFieldsAlike) {
  const FieldTest tests[] = {{FirstDigitNotNine, nullptr},
                             {WithoutNine, nullptr},
                             {FirstTwoWithoutNine, nullptr}};
  const std::string names[] = {"SAB",  "SAB1",  "SAB1X", " SAB2", "SAB3 ", "SAN5A",  "SAN5B",
                               "SAN9", "SAB9A", "",      "S",     std::string(17, 'S') + "1",
                               std::string(15, 'S') + "2"};
  const std::string odd = "\"\n,"s + '\0';
  std::mt19937 random(31);
  for (int round = 0; round < 1500; ++round) {
    std::string bytes;
    std::size_t name = random() % std::size(names);
    const int lines = 20 + static_cast<int>(random() % 120);
    for (int l = 0; l < lines; ++l) {
      if (random() % 6 == 0) name = (name + 1 + random() % 2) % std::size(names);
      std::string line = names[name] + ",A," + std::string(random() % 60, 'X') + ",IT8080,AB(1)";
      if (random() % 40 == 0) line[names[name].size() + 1 + random() % 8] = odd[random() % odd.size()];
      bytes += line + (random() % 6 == 0 ? "\r" : "\r\n");
    }
    if (random() % 2 == 0) bytes += "\x1A";
    LinePass pass;
    pass.test = &tests[random() % std::size(tests)];
    pass.quoted = random() % 2 == 0;
    pass.entries = random() % 8 == 0;
    pass.most = 1 + random() % 150;
    std::vector<std::size_t> allowed;
    if (random() % 2 == 0) {
      pass.check = {ScriptedCheck::Before, nullptr};
      for (int k = 0; k < 6; ++k) allowed.push_back(1 + random() % 60);
    }
    ExpectSamePass(bytes, pass, testing::PrintToString(bytes), allowed);
  }
}

// A run of lines the test passes, and after it one it refuses or one with another first field,
// the line before it ending on every place of a window (its line feed the window's last byte,
// or the next one's first), and a first field that runs over a window boundary: the pass stops
// exactly where the reference stops.
TEST(LineScanTest, PassesARunOfFirstFieldsAlikeUpToTheLineThatDiffers) {
  const FieldTest tests[] = {{FirstDigitNotNine, nullptr}, {WithoutNine, nullptr}};
  const std::string run = "SAB1,A,,IT8080,AB(1)";
  const std::string others[] = {"SAB9,A,,,", "SAC1,A,,,", "SAB,A,,,", "SAB19,A,,,",
                                std::string(40, 'S') + "9,A,,,"};
  for (const FieldTest& test : tests) {
    for (const std::string& other : others) {
      for (std::size_t pad = 0; pad < 70; ++pad) {
        for (const char* end : {"\r\n", "\r"}) {
          std::string bytes = "SAB1,A," + std::string(pad, 'X') + ",IT8080,AB(1)" + end;
          for (int k = 0; k < 6; ++k) bytes += run + end;
          bytes += other + end + run + end + std::string(60, 'S') + "1,B,,,\r\n" + run + end;
          bytes += "\x1A";
          LinePass pass;
          pass.test = &test;
          pass.quoted = pad % 2 == 0;
          pass.most = 100;
          ExpectSamePass(bytes, pass, testing::PrintToString(bytes));
          pass.check = {ScriptedCheck::Before, nullptr};
          pass.most = 1 + pad % 5;
          ExpectSamePass(bytes, pass, testing::PrintToString(bytes), {1, 2, 3, 4, 5, 6, 7});
        }
      }
    }
  }
}

// What ScanLines promises, line by line through the reference scan.
std::vector<LineSpan> ScannedReference(std::string_view bytes, const BytePairs& pairs,
                                       std::size_t most) {
  std::vector<LineSpan> spans(most);
  spans.resize(reference::ScanLines(bytes, pairs, most, spans.data()));
  return spans;
}

// Every form (and the chosen one) finds the lines the reference finds, each with its commas,
// end, pair and length.
void ExpectSameScanned(std::string_view bytes, const BytePairs& pairs, std::size_t most,
                       const std::string& label) {
  const std::vector<LineSpan> want = ScannedReference(bytes, pairs, most);
  std::vector<LinesScanner> scanners{ScanLines};
  for (const LineScanForm& form : LineScanForms()) scanners.push_back(form.scan_lines);
  for (std::size_t s = 0; s < scanners.size(); ++s) {
    std::vector<LineSpan> got(most);
    ASSERT_EQ(want.size(), scanners[s](bytes, pairs, most, got.data())) << label << " " << s;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(want[i].start, got[i].start) << label << " form " << s << " line " << i;
      EXPECT_EQ(want[i].length, got[i].length) << label << " form " << s << " line " << i;
      EXPECT_EQ(want[i].facts.end, got[i].facts.end) << label << " form " << s;
      EXPECT_EQ(want[i].facts.commas, got[i].facts.commas) << label << " form " << s;
      EXPECT_EQ(want[i].facts.pair, got[i].facts.pair) << label << " form " << s;
    }
  }
}

// Random runs of lines, with pairs and without: every form finds the lines the reference finds,
// each with its commas, end, pair and length.
TEST(LineScanTest, EveryFormScansTheSameLines) {
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    BytePairs pairs;
    const std::string bytes = RandomLines(random, &pairs, round % 3 == 0);
    ExpectSameScanned(bytes, pairs, 1 + random() % 16, bytes);
  }
}

// Bytes that end right before a page no one may read, the last line ending in every way a scan
// can meet the end (inside a field, at a carriage return with nothing after it, after a line
// feed, in a quote) on every place of the last window and the one before, after runs of lines
// that the plain windows, the counted windows and the first fields' key pass over: every scan
// in every form stops at the end of its bytes and answers what the references answer.
TEST(LineScanTest, EveryFormStopsAtTheEndOfItsBytes) {
  BytePairs pairs;
  ASSERT_TRUE(pairs.Add('F', 'R'));
  ASSERT_TRUE(pairs.Add('A', 'B'));
  const FieldTest tests[] = {{FirstDigitNotNine, nullptr}, {WithoutNine, nullptr}};
  struct Mode {
    int pair_field;
    bool entries, quoted, paired, checked;
    const FieldTest* test;
    const char* start;
  };
  const Mode modes[] = {
      {kWholeLine, false, false, true, false, nullptr, ""},
      {kCountries, true, true, true, true, nullptr, ""},
      {kWholeLine, true, false, false, false, nullptr, ""},
      {kWholeLine, false, true, false, true, nullptr, ""},
      {kWholeLine, false, false, false, false, &tests[0], ""},
      {kWholeLine, false, true, false, true, &tests[1], ""},
      {kWholeLine, false, false, false, false, nullptr, "SAB"},
  };
  const std::string run = "SAB1,A,XY,IT8080,CD(1)*\r\nSAB1,A,XY,IT8080,CD(1)\r\n";
  for (int runs : {0, 1, 5}) {
    for (std::size_t pad = 0; pad < 140; ++pad) {
      for (const char* end : {"", "\r", "\r\n", "\r\n\x1A", ",CD", "\"A", "1,A,\"B"}) {
        std::string bytes;
        for (int k = 0; k < runs; ++k) bytes += run;
        bytes += "SAB" + std::string(pad, 'X') + ",A,B,C,D" + end;
        const doubles::GuardedBytes guarded(bytes);
        const std::string_view at_guard = guarded.view();
        const std::string label = testing::PrintToString(bytes);
        ExpectSame(at_guard, pairs, label);
        ExpectSameScanned(at_guard, pairs, 64, label);
        for (const Mode& mode : modes) {
          LinePass pass;
          if (mode.paired) pass.pairs = pairs;
          pass.pair_field = mode.pair_field;
          pass.entries = mode.entries;
          pass.quoted = mode.quoted;
          pass.test = mode.test;
          pass.start = mode.start;
          pass.most = mode.checked ? 2 : 64;
          if (mode.checked) pass.check = {ScriptedCheck::Before, nullptr};
          ExpectSamePass(at_guard, pass, label, {1, 3, 2});
        }
      }
    }
  }
}

}  // namespace
}  // namespace database
