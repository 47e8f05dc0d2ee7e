#include "searches/leading_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "searches/test_search_fixture.h"

namespace searches {
namespace {

// "KORX" after "KOS" is out of order on purpose: the scan must have stopped at "KOS".
const std::vector<std::string> kRecords = {
    "KO,A,,,",          "KOR,B,,,",          "KORV,TAVIN,,,",   "KORVEN,TA,,,AB(1)*",
    "KORVEN,TA,,,AB(2)*", "KORVEN,TA,,,AB(3)", "KORVIS,,,,",      "KORW,T,Z,,",
    "KORZ,TOLVEN,,,",   "KOS,TA,,,",         "KORX,TA,,,",
};

struct LettersCase {
  const char* keys;
  std::vector<std::string> listed;  // screen rows from row 3: prompts on rows 1 and 2
};

const LettersCase kLettersCases[] = {
    {"kor\r\r", {"KOR   B", "KORV   TAVIN", "KORVEN   TA", "KORVIS", "KORW   T  Z",
                 "KORZ   TOLVEN"}},
    {"KOR\rta\r", {"KORV   TAVIN", "KORVEN   TA", "KORVIS"}},
    {"korv\r\r", {"KORV   TAVIN", "KORVEN   TA", "KORVIS"}},
    {"kosz\r\r", {}},
};

TEST(LeadingLettersTest, OneLinePerPersonUntilTheLettersArePassed) {
  for (const LettersCase& c : kLettersCases) {
    SearchFixture f;
    f.WriteRecords(kRecords);
    f.terminal.Type(std::string(c.keys) + "x");
    f.names = AskLeadingLettersRequest(f.parts.console);
    ASSERT_NO_THROW(RunLeadingLettersSearch(f.parts, f.names)) << c.keys;
    const std::vector<std::string> screen = f.LastWait();
    std::vector<std::string> listed;
    for (std::size_t r = 2; r < 24 && !screen[r].empty(); ++r) listed.push_back(screen[r]);
    EXPECT_EQ(c.listed, listed) << c.keys;
    EXPECT_EQ(" search completed", screen[24]) << c.keys;
  }
}

// Each person listed comes back as the last record of the entry, the one the line shows.
TEST(LeadingLettersTest, PersonsListedComeBackAsTheirLastRecords) {
  SearchFixture f;
  f.WriteRecords(kRecords);
  f.names.slots[1] = {"KORV", "TA", ""};
  f.names.count = 1;
  f.terminal.Type("x");
  std::vector<FoundEntry> found;
  EXPECT_EQ(3, RunLeadingLettersSearch(f.parts, f.names, &found));
  std::vector<std::string> values;
  for (const FoundEntry& entry : found) {
    ASSERT_EQ(1u, entry.records.size());
    values.push_back(entry.records[0].surname + "," + entry.records[0].sources);
  }
  EXPECT_EQ((std::vector<std::string>{"KORV,", "KORVEN,AB(3)", "KORVIS,"}), values);
}

TEST(LeadingLettersTest, TooFewLettersAskAgainAndEmptyReturns) {
  SearchFixture f;
  f.WriteRecords(kRecords);
  f.terminal.Type("ko\r\r");
  EXPECT_NO_THROW(f.names = AskLeadingLettersRequest(f.parts.console));
  EXPECT_EQ(0, f.names.count);  // the menu searches for nothing
  const std::vector<std::string> screen = f.LastWait();
  EXPECT_EQ("leading letters of most significant name: ko", screen[0]);
  EXPECT_EQ("three or more letters required", screen[1]);
  EXPECT_EQ("leading letters of most significant name:", screen[2]);
  EXPECT_FALSE(f.parts.data.is_open());
}

TEST(LeadingLettersTest, LettersBeforeTheFirstFileCodeReturnSilently) {
  SearchFixture f;
  f.WriteRecords(kRecords);
  f.terminal.Type("123\r\r");
  f.names = AskLeadingLettersRequest(f.parts.console);
  EXPECT_THROW(RunLeadingLettersSearch(f.parts, f.names), platform::ReturnToMenu);
  EXPECT_EQ(2u, f.terminal.waits().size());  // the two prompts, no finish search
}

TEST(LeadingLettersTest, MoreAfterTheTwentiethLine) {
  SearchFixture f;
  std::vector<std::string> records;
  for (int i = 0; i < 21; ++i) records.push_back("KORV" + std::string(1, 'A' + i) + ",,,,");
  f.WriteRecords(records);
  f.terminal.Type("korv\rta\r" "m" "x");
  f.names = AskLeadingLettersRequest(f.parts.console);
  ASSERT_NO_THROW(RunLeadingLettersSearch(f.parts, f.names));
  ASSERT_EQ(4u, f.terminal.waits().size());
  // The status message: the letters, two blanks, the next-name letters, two blanks.
  EXPECT_EQ(" searching for KORV  TA  " + std::string(24, ' ') + " more",
            f.terminal.waits()[2][24]);
  EXPECT_EQ(1, f.names.count);
  EXPECT_EQ("", f.names.slots[1].least_name);
  EXPECT_EQ("KORVU", f.LastWait()[22]);  // the 21st line, after a key other than N
}

}  // namespace
}  // namespace searches
