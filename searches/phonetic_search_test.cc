/*
 * Checks the phonetic coding by itself first, then the search built on it. The coding tests hold
 * PhoneticCode to tables of known codes, then use it as the yardstick for HasPhoneticCode over
 * table words and random ones. The search tests write one shared list of records into a fixture,
 * queue the keystrokes before the run starts, and read the result from the screens kept at each
 * wait or from the entries handed back. Keys must be queued first because a run takes them as it
 * goes.
 */
#include "searches/phonetic_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "searches/phonetic_code.h"
#include "searches/test_commands.h"
#include "searches/test_search_fixture.h"

namespace searches {
namespace {

struct CodeCase {
  const char* word;
  const char* code;
};

// SCARBET shows the rules together: S only sets class 2, C is of the same class and adds nothing,
// A clears it, then R, B and T give 6, 1 and 3. In ASHCRAFT the H keeps the 2 of S, so C adds
// nothing and the code is 261, not 226.
const CodeCase kCodeCases[] = {
    {"SCARBET", "613"}, {"DASHKEN", "250"},  {"TOSOKIV", "221"},   {"SKARBIT", "613"},
    {"DASKIN", "250"},  {"CALBER", "416"},   {"KALBER", "416"},    {"AEIOUY", "000"},
    {"SAEIOU", "000"},  {"S", "000"},        {"", "000"},          {"SCS", "000"},
    {"SHS", "000"},     // H keeps the previous digit: S after H adds nothing
    {"S S", "200"},     {"S-S", "200"},      {"S'S", "200"},       // these clear it
    {"SAS", "200"},     {"HSS", "200"},      {"WABCD", "123"},     // H or W first adds nothing
    {"ASHCRAFT", "261"}, {"BURROUGHS", "620"}, {"SACHS", "200"},
    {"scarbet", "000"},  // small letters are in no class
    {"S\xC4R", "600"},   // nor are bytes from 128 on
    {"SMNRTDLPBVFXZQJKGC", "563"},
};

TEST(PhoneticCodeTest, CodesWithoutTarget) {
  for (const CodeCase& c : kCodeCases) {
    EXPECT_EQ(c.code, PhoneticCode(c.word, std::nullopt)) << testing::PrintToString(c.word);
  }
}

// Here code is what coding leaves when held against target: cut after the first digit that
// departs, otherwise all three digits.
struct StopCase {
  const char* word;
  const char* target;
  const char* code;
};

// SCARLET against 613 gives 6, which fits, then L gives 4 where 1 is wanted, so "64" comes back.
// The filling zeros are not held against the target, which is why SARA against 610 still gives a
// full "600".
const StopCase kStopCases[] = {
    {"SCARBET", "613", "613"},
    {"SMITH", "613", "5"},      // departs at the first digit
    {"SCARLET", "613", "64"},   // and at the second
    {"SCARBED", "614", "613"},  // a complete code that differs
    {"SARA", "600", "600"},     // a short code filled up to the target
    {"SARA", "610", "600"},
};

TEST(PhoneticCodeTest, EarlyStopAgainstTheTarget) {
  for (const StopCase& c : kStopCases) {
    EXPECT_EQ(c.code, PhoneticCode(c.word, std::string_view(c.target)))
        << c.word << " against " << c.target;
  }
}

// Whether a word has the target's code, asked without building the code: every word of the
// tables above against the codes they give and against others, then random words.
TEST(PhoneticCodeTest, HasTheCodeExactlyWhenItsCodeIsTheTarget) {
  std::vector<std::string> words;
  std::vector<std::string> targets = {"000", "100", "613", "614", "250", "221", "563"};
  for (const CodeCase& c : kCodeCases) words.push_back(c.word);
  for (const StopCase& c : kStopCases) {
    words.push_back(c.word);
    targets.push_back(c.target);
  }
  std::mt19937 random(5);
  // Words of 0 to 8 characters, mixing letters that give digits, H and W that keep the previous
  // one, and vowels, blank, hyphen and the character 0 that clear it.
  for (int i = 0; i < 2000; ++i) {
    std::string word;
    for (int k = static_cast<int>(random() % 9); k > 0; --k) word += "SCARBETHW -0"[random() % 12];
    words.push_back(word);
  }
  int matches = 0;
  for (const std::string& word : words) {
    for (const std::string& target : targets) {
      // A code cut short ends in a digit that differs from the target's, so it can never compare
      // equal by accident.
      const bool want = PhoneticCode(word, std::string_view(target)) == target;
      EXPECT_EQ(want, HasPhoneticCode(word, target)) << word << " against " << target;
      matches += want;
    }
  }
  // Without enough real matches, an answer that was false for every word would pass too.
  EXPECT_GT(matches, 100);
}

// The bytes an answer rests on: every word that begins with them, whatever follows, has the
// same answer.
TEST(PhoneticCodeTest, AnAnswerHoldsForEveryWordThatBeginsWithTheBytesItRestsOn) {
  std::mt19937 random(9);
  const std::string targets[] = {"613", "200", "250", "100"};
  int early = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string word;
    for (int k = static_cast<int>(random() % 9); k > 0; --k) word += "SCARBETHW -0"[random() % 12];
    const std::string& target = targets[random() % 4];
    std::size_t looked_at = 0;
    const bool has = HasPhoneticCode(word, target, &looked_at);
    ASSERT_LE(looked_at, word.size()) << word;
    // Nothing can be appended here: the answer may hold for this word alone. An early stop is
    // tested below, as with STARE against 613, where T gives 3 at once and two bytes settle every
    // word beginning with ST.
    if (looked_at == word.size()) continue;
    ++early;
    for (int tail = 0; tail < 5; ++tail) {
      std::string other = word.substr(0, looked_at);
      for (int k = static_cast<int>(random() % 6); k > 0; --k) other += "SCARBETHW -0"[random() % 12];
      EXPECT_EQ(has, HasPhoneticCode(other, target)) << word << " and " << other << " against " << target;
    }
  }
  EXPECT_GT(early, 500);
}

// Records spread over the files from "RUT" to "SUP" and a few others.
const std::vector<std::string> kRecords = {
    "CALBER,G,,,",       "KALBER,F,,,",       "RUTLEDGE,X,,,",  "SAPORT,A,,,",
    "SCARBET,B,,,AB(1)*", "SCARBET,B,,,AB(2)*", "SCARBET,B,,,AB(3)", "SCARBET,C,Q,,",
    "SKARBIT,D,,,",      "SROBOT,E,,,",       "SUPRABET,H,,,",  "\xC4" "BEK,I,,,",
};

// The listed lines: the screen rows below the prompt, up to the first empty one.
std::vector<std::string> Listed(const std::vector<std::string>& screen) {
  std::vector<std::string> lines;
  for (std::size_t r = 1; r < 24 && !screen[r].empty(); ++r) lines.push_back(screen[r]);
  return lines;
}

struct SearchCase {
  const char* typed;
  std::vector<std::string> listed;
};

// SCARBET B has three records, and the first two end in a continuation mark, so one line is
// expected. KALBER and CALBER share the code 416 but differ in first letter, so neither lists the
// other.
const SearchCase kSearchCases[] = {
    {"scarbet", {"SCARBET   B", "SCARBET   C  Q", "SKARBIT   D", "SROBOT   E"}},
    {"SKARBIT", {"SCARBET   B", "SCARBET   C  Q", "SKARBIT   D", "SROBOT   E"}},
    {"KALBER", {"KALBER   F"}},
    {"CALBER", {"CALBER   G"}},
    {"\xC4" "BC", {"\xC4" "BEK   I"}},  // a first byte after Z reads only "ZEH"
    {"SOUP", {}},
};

TEST(PhoneticSearchTest, ListsEachPersonOnceByTheLastRecord) {
  for (const SearchCase& c : kSearchCases) {
    SearchFixture f;
    f.WriteRecords(kRecords);
    // The return ends the spelling; the x answers the wait after the search, which is the second
    // one counted below.
    f.terminal.Type(std::string(c.typed) + "\r" + "x");
    ASSERT_NO_THROW(RunPhoneticCommand(f.parts)) << c.typed;
    ASSERT_EQ(2u, f.terminal.waits().size()) << c.typed;
    const std::vector<std::string> screen = f.LastWait();
    EXPECT_EQ(c.listed, Listed(screen)) << c.typed;
    EXPECT_EQ(" search completed", screen[24]) << c.typed;
  }
}

TEST(PhoneticSearchTest, PersonsListedComeBackAsTheirLastRecords) {
  SearchFixture f;
  f.WriteRecords(kRecords);
  f.terminal.Type("x");
  std::vector<FoundEntry> found;
  EXPECT_EQ(4, RunPhoneticSearch(f.parts, {"SKARBIT"}, &found));
  std::vector<std::string> values;
  for (const FoundEntry& entry : found) {
    ASSERT_EQ(1u, entry.records.size());
    values.push_back(entry.records[0].surname + "," + entry.records[0].next_name + "," +
                     entry.records[0].sources);
  }
  EXPECT_EQ((std::vector<std::string>{"SCARBET,B,AB(3)", "SCARBET,C,", "SKARBIT,D,",
                                      "SROBOT,E,"}),
            values);
}

// The first two spellings are under three characters and stop at the prompt. The others are long
// enough but begin before "A", so the search finds no first file and gives up before opening data.
TEST(PhoneticSearchTest, ShortOrEarlySpellingsReturnWithoutSearching) {
  for (const char* typed : {"", "KO", "123", " -AB"}) {
    SearchFixture f;
    f.WriteRecords(kRecords);
    f.terminal.Type(std::string(typed) + "\r");
    EXPECT_NO_THROW(RunPhoneticCommand(f.parts)) << typed;
    EXPECT_EQ(1u, f.terminal.waits().size()) << typed << ": no finish search";
    EXPECT_FALSE(f.parts.data.is_open()) << typed;
  }
}

TEST(PhoneticSearchTest, KeyDuringTheScanAsksWhetherToAbort) {
  {
    SearchFixture f;
    f.WriteRecords(kRecords);
    f.terminal.PressDuringScan("k");
    f.terminal.Type("scarbet\ry\r");
    EXPECT_THROW(RunPhoneticCommand(f.parts), platform::ReturnToMenu);
    EXPECT_EQ("abort(Y/N)?", f.LastWait()[1]) << "asked before the first record";
  }
  // Of the answers tried, only a plain y aborts; even "yes" lets the scan go on.
  for (const char* answer : {"n", "", "yes"}) {
    SearchFixture f;
    f.WriteRecords(kRecords);
    f.terminal.PressDuringScan("k");
    f.terminal.Type(std::string("scarbet\r") + answer + "\r" + "x");
    ASSERT_NO_THROW(RunPhoneticCommand(f.parts)) << answer;
    const std::vector<std::string> screen = f.LastWait();
    std::string question = std::string("abort(Y/N)? ") + answer;
    // The empty answer would leave a blank at the end of the expected question, which the screen
    // row does not have.
    question.erase(question.find_last_not_of(' ') + 1);
    EXPECT_EQ(question, screen[1]);
    const std::vector<std::string> expected = {"SCARBET   B", "SCARBET   C  Q", "SKARBIT   D",
                                               "SROBOT   E"};
    std::vector<std::string> listed = Listed(screen);
    // Erasing the first element of an empty list is undefined, so the test must stop here when
    // nothing was shown.
    ASSERT_FALSE(listed.empty()) << answer;
    listed.erase(listed.begin());  // the question
    EXPECT_EQ(expected, listed) << answer << ": no record lost";
  }
}

}  // namespace
}  // namespace searches
