/*
 * Tests the name search from its comparison rules up to whole runs: name parts and surname order
 * by tables, then the sort, the scans over small data files and the typed name entry. The run
 * tests fill a SearchFixture with records, names or keys, call RunNameSearch, and check printed
 * lines, found values or the screens kept at the waits. Keys are queued before the code that reads
 * them, and prompts and the final key wait draw on the same queue, so their order matters.
 */
#include "searches/name_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "searches/name_match.h"
#include "searches/test_search_fixture.h"

namespace searches {
namespace {

using namespace std::string_literals;

struct PartCase {
  const char* requested;
  const char* record;
  bool match;
};

// "TAVIN" against "TA" fails because only a part of exactly one character counts as an initial;
// two characters are compared whole. In the last row the accented letter equals its other case but
// not a plain E.
const PartCase kPartCases[] = {
    {"T", "TAVIN", true},       {"T", "T", true},          {"T", "", true},
    {"TAVIN", "TAVIN", true},   {"TAVIN", "T", true},      {"TAVIN", "", true},
    {"TAVIN", "TA", false},     {"TAVIN", "TAVINO", false}, {"", "TOLVEN", true},
    {"T", "OLGA", false},       {"O", "T", false},
    {"\x90MILE", "\x82MILE", true}, {"\x90", "\x82MILE", true}, {"\x82MILE", "EMILE", false},
};

TEST(NameMatchTest, NamePartsMatchByInitialsAndEmptyParts) {
  for (const PartCase& c : kPartCases) {
    EXPECT_EQ(c.match, NamePartMatches(c.requested, c.record))
        << c.requested << " against " << c.record;
  }
}

struct OrderCase {
  // A std::string, because the prefix mark is a zero byte, at which a plain C string would end;
  // the records hold no mark.
  std::string requested;
  const char* record;
  int order;  // -1 read on, 0 the name's records, 1 past them
};

// For a prefix only as many bytes of the record are compared as the prefix has: KORVEN is cut to
// KORV and gives 0, KORUZ is cut to KORU and gives -1, while KOR is shorter, stays whole and sorts
// before. Without the mark KORVEN is compared whole, sorts after KORV and gives 1.
const OrderCase kOrderCases[] = {
    {"KORV\0"s, "KORV", 0},   {"KORV\0"s, "KORVEN", 0}, {"KORV\0"s, "KORVIS", 0},
    {"KORV\0"s, "KOR", -1},   {"KORV\0"s, "KORW", 1},   {"KORV\0"s, "KORUZ", -1},
    {"KORV", "KORVEN", 1},    {"KORV", "KORV", 0},      {"KORV", "KOR", -1},
    {"VARLOW", "VARLOWE", 1}, {"VARLOW", "VARLO", -1},  {"\xC4\xC4"s, "ZEH", -1},
    // The spellings of M\x81LLER run from it to M\x9aLLER; M\x85LLER lies between them.
    {"M\x81LLER", "M\x9aLLER", 0}, {"M\x9aLLER", "M\x81LLER", 0}, {"M\x81LLER", "M\x85LLER", -1},
    {"M\x81LLER", "M\x9bLLER", 1}, {"M\x9aL\0"s, "M\x81LLER", 0},  {"M\x81L\0"s, "M\x9aLZ", 0},
};

TEST(NameMatchTest, SurnameOrderWithPrefixNames) {
  for (const OrderCase& c : kOrderCases) {
    // PrintToString keeps the zero byte visible in the message, so a prefix row can be told from
    // the plain surname.
    EXPECT_EQ(c.order, SurnameOrder(c.requested, c.record))
        << testing::PrintToString(c.requested) << " against " << c.record;
  }
}

TEST(SortNamesTest, ExchangePassesKeepEqualSurnamesInOrderOfEntry) {
  NameList names;
  const std::vector<RequestedName> typed = {{"VARLOW", "T", ""},   {"BESKIN", "", ""},
                                            {"VARLOW", "TAVIN", ""}, {"KORVA", "", ""},
                                            {"KORV\0"s, "", ""},     {"KORV", "", ""},
                                            {"VARLOW", "", "X"}};
  for (std::size_t i = 0; i < typed.size(); ++i) names.slots[i + 1] = typed[i];
  names.count = static_cast<int>(typed.size());
  SortNames(names);
  // The mark is the lowest byte, so the prefix KORV comes right after the plain KORV and before
  // KORVA. The three VARLOW entries keep the order T, TAVIN, empty in which they were typed, which
  // an exchange on equal surnames would upset.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BESKIN", ""}, {"KORV", ""}, {"KORV\0"s, ""}, {"KORVA", ""},
      {"VARLOW", "T"}, {"VARLOW", "TAVIN"}, {"VARLOW", ""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].first, names.slots[i + 1].surname) << "slot " << i + 1;
    EXPECT_EQ(expected[i].second, names.slots[i + 1].next_name) << "slot " << i + 1;
  }
  // The least name travels with its surname: the last VARLOW typed, the one with X, ends in slot
  // 7. Slot 0 takes no part in the sort.
  EXPECT_EQ("X", names.slots[7].least_name);
  EXPECT_TRUE(names.slots[0].surname.empty());
}

// One data file per range, records in surname order; the fixture's entries have no countries
// and no citations, so each prints its name line and "  total pages: 0".
const std::vector<std::string> kRecords = {
    "BESKIN,ANNA,,,",    "KOR,A,,,",       "KORV,B,,,",      "KORVEN,C,,,",
    "KORVENA,D,,,",      "KORVIS,E,,,",    "KORW,F,,,",      "SKORBA,G,,,",
    "SLEVOK,H,,,",       "SLEVOKA,I,,,",   "VARLOW,T,,,",    "VARLOW,TAVIN,,,",
    "VARLOW,TOLVEN,,,",  "VARLOWE,J,,,AB(1)*", "VARLOWE,J,,,AB(2)",
};

struct ScanCase {
  const char* name;
  std::vector<RequestedName> names;  // in sorted order, as the per-name loop takes them
  std::vector<std::string> lines;    // the name lines and not-found lines printed
  // An upper bound that tells resuming from reading again: SKORBA and SLEVOK share one open, while
  // a second VARLOW needs one of its own.
  int opens;                         // data file opens allowed
};

const std::string kBlank20(20, ' ');

// In the first case VARLOW T prints all three VARLOW records, T by equality and the others by
// their initial; VARLOW TAVIN then prints T and TAVIN but not TOLVEN. In the not-found case KORVA
// stops at KORVEN, which the next name tests first; its next name C does not match X, so the scan
// reads on to KORVENA and stops. KORVIS goes on from there, and KORZ runs to the end of the file.
const ScanCase kScanCases[] = {
    {"equal surnames read their file again from the top",
     {{"BESKIN", "", ""}, {"VARLOW", "T", ""}, {"VARLOW", "TAVIN", ""}},
     {"BESKIN  ANNA ", "VARLOW  T ", "VARLOW  TAVIN ", "VARLOW  TOLVEN ", "VARLOW  T ",
      "VARLOW  TAVIN "},
     3},
    {"the next name resumes at the record that stopped the previous scan",
     {{"SKORBA", "", ""}, {"SLEVOK", "", ""}},
     {"SKORBA  G ", "SLEVOK  H "},
     1},
    {"a prefix name lists every surname that begins with it",
     {{"KORV\0"s, "", ""}},
     {"KORV  B ", "KORVEN  C ", "KORVENA  D ", "KORVIS  E "},
     1},
    {"a surname after a prefix it begins with reads from the top",
     {{"KORV\0"s, "", ""}, {"KORVEN", "", ""}},
     {"KORV  B ", "KORVEN  C ", "KORVENA  D ", "KORVIS  E ", "KORVEN  C "},
     2},
    {"a prefix after the surname it begins reads from the top",
     {{"KORVEN", "", ""}, {"KORVEN\0"s, "", ""}},
     {"KORVEN  C ", "KORVEN  C ", "KORVENA  D "},
     2},
    {"a prefix that does not begin the next surname resumes",
     {{"KORV\0"s, "", ""}, {"KORW", "", ""}},
     {"KORV  B ", "KORVEN  C ", "KORVENA  D ", "KORVIS  E ", "KORW  F "},
     1},
    {"one not-found line per name without an entry, at a later surname or the file's end",
     {{"KORVA", "", ""}, {"KORVEN", "X", "Y"}, {"KORVIS", "", ""}, {"KORZ", "Q", ""}},
     {kBlank20 + "not found: KORVA    ", kBlank20 + "not found: KORVEN  X Y ", "KORVIS  E ",
      kBlank20 + "not found: KORZ  Q  "},
     1},
    {"a continued entry is printed once, with the citations of both records",
     {{"VARLOWE", "", ""}},
     {"VARLOWE  J "},
     1},
};

TEST(SearchNamesTest, ResumeRereadAndNotFoundLines) {
  for (const ScanCase& c : kScanCases) {
    SearchFixture f;
    f.WriteRecords(kRecords);
    f.parts.output.switches().printer = true;  // result lines to the recording printer
    // The rule makes opens beyond the case's number fail, so a name that reads its file again
    // where it should resume breaks the run even if its lines come out right.
    f.dir.files().faults().rules.push_back(
        {doubles::FaultPlan::Op::kOpen, "", 70, c.opens, 0});
    for (std::size_t i = 0; i < c.names.size(); ++i) f.names.slots[i + 1] = c.names[i];
    f.names.count = static_cast<int>(c.names.size());
    f.terminal.Type("x");  // the key finish search waits for
    ASSERT_NO_THROW(RunNameSearch(f.parts, f.names)) << c.name;
    std::vector<std::string> lines = f.PrintedLines();
    // Name lines begin with the surname, whereas "  total pages: 0" and the not-found lines begin
    // with blanks; the second test saves the latter from being erased.
    std::erase_if(lines, [](const std::string& l) {  // keep name lines and not-found lines
      return l.starts_with(' ') && l.find("not found: ") == std::string::npos;
    });
    EXPECT_EQ(c.lines, lines) << c.name;
    // The last wait must be the one that ends the search, with its message on the bottom row; 17
    // is the length of the text compared.
    EXPECT_EQ(" search completed", f.LastWait()[24].substr(0, 17)) << c.name;
  }
}

TEST(SearchNamesTest, ContinuedEntryReadsItsContinuationRecord) {
  SearchFixture f;
  f.WriteRecords(kRecords);
  f.parts.output.switches().printer = true;
  f.names.slots[1] = {"VARLOWE", "", ""};
  f.names.slots[2] = {"VARLOWF", "", ""};
  f.names.count = 2;
  f.terminal.Type("x");
  RunNameSearch(f.parts, f.names);
  const std::vector<std::string> lines = f.PrintedLines();
  ASSERT_FALSE(lines.empty());
  // The "*" after AB(1) carries the entry on into the next VARLOWE record, so both citations
  // count, one page each. Had the second record been taken as an entry of its own, another total
  // would follow.
  EXPECT_EQ("  total pages: 2", lines[lines.size() - 2]);
  EXPECT_EQ(kBlank20 + "not found: VARLOWF    ", lines.back());
}

// Each entry printed comes back as a value too: all its records, the slot of the name it was
// found for (the list sorted as searched) and its pages; the count is of entries printed.
TEST(SearchNamesTest, EntriesPrintedComeBackAsValues) {
  SearchFixture f;
  f.WriteRecords(kRecords);
  f.names.slots[1] = {"VARLOWE", "", ""};
  f.names.slots[2] = {"KORVA", "", ""};
  f.names.slots[3] = {"KORV\0"s, "C", ""};
  f.names.count = 3;
  f.terminal.Type("x");
  std::vector<FoundEntry> found;
  // Sorting gives the prefix KORV, KORVA, VARLOWE. The prefix with C finds only KORVEN, KORVA
  // finds nothing and its not-found line is not counted, and the two VARLOWE records make one
  // entry: 2 in all.
  EXPECT_EQ(2, RunNameSearch(f.parts, f.names, SearchKind::kByNames, &found));
  std::vector<std::string> values;
  for (const FoundEntry& entry : found) {
    // One line a value: slot, pages, then surname, next name and sources of each record.
    std::string value = std::to_string(entry.request) + " " + std::to_string(entry.pages);
    for (const database::Record& record : entry.records) {
      value += " " + record.surname + "," + record.next_name + "," + record.sources;
    }
    values.push_back(value);
  }
  EXPECT_EQ((std::vector<std::string>{"1 0 KORVEN,C,", "3 2 VARLOWE,J,AB(1)* VARLOWE,J,AB(2)"}),
            values);
  // The list is sorted in place, so the slot numbers in the found values refer to this new order,
  // not to the order of entry.
  EXPECT_EQ("KORV\0"s, f.names.slots[1].surname);
  EXPECT_EQ("VARLOWE", f.names.slots[3].surname);
}

TEST(SearchNamesTest, SurnameBeforeTheFirstFileCodeReturnsAtOnce) {
  // Each of these sorts before BESKIN, so it stays in slot 1 and its failed file lookup ends the
  // whole search; BESKIN is not reached although its record exists.
  for (const std::string surname : {"-1", "AA", "1ABC", ""}) {
    SearchFixture f;
    f.WriteRecords(kRecords);
    f.names.slots[1] = {surname, "", ""};
    f.names.slots[2] = {"BESKIN", "", ""};
    f.names.count = 2;
    EXPECT_THROW(RunNameSearch(f.parts, f.names), platform::ReturnToMenu) << surname;
    EXPECT_TRUE(f.printer.all().empty()) << surname;
    EXPECT_TRUE(f.terminal.waits().empty()) << surname << ": no finish search";
  }
}

TEST(SearchNamesTest, MissingDataFileIsAFailure) {
  // No records are written here, so the lookup succeeds and the open itself must fail.
  SearchFixture f;
  f.names.slots[1] = {"BESKIN", "", ""};
  f.names.count = 1;
  try {
    RunNameSearch(f.parts, f.names);
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(53, failure.code);
    EXPECT_EQ(platform::Operation::kDataFileOpen, failure.operation);
  }
}

TEST(SearchNamesTest, MoreAfterTwentyLinesAndNReturnsToTheMenu) {
  SearchFixture f;
  std::vector<std::string> records;
  // Three-digit numbers keep the next names in order. Fifteen entries of two lines make thirty, so
  // the prompt comes before the list is through.
  for (int i = 0; i < 15; ++i) records.push_back("BESKIN,N" + std::to_string(100 + i) + ",,,");
  f.WriteRecords(records);
  f.names.slots[1] = {"BESKIN", "", ""};
  f.names.count = 1;
  f.terminal.Type("N");
  EXPECT_THROW(RunNameSearch(f.parts, f.names), platform::ReturnToMenu);
  // Only the prompt waited: N leaves by an exception, which passes over the end of the search.
  ASSERT_EQ(1u, f.terminal.waits().size());
  const std::vector<std::string> screen = f.LastWait();
  EXPECT_EQ(" more", screen[24].substr(49));  // columns 50 to 55, its last blank not kept
  EXPECT_EQ("BESKIN  N109", screen[18]);       // ten entries of two lines: twenty lines
  EXPECT_EQ("  total pages: 0", screen[19]);
  EXPECT_EQ("", screen[20]);
}

// Name entry: the screen line of each name, "-1" going back, the end rules and capitals.
TEST(NameEntryTest, NumberedLinesMinusOneAndTheEndRules) {
  SearchFixture f;
  // Surnames beginning with a digit sort before the first file code, so the search returns
  // to the menu without opening a file once the names are entered and sorted.
  f.terminal.Type("2b\rtavin\rx\r" "3cd?\rt\r\r" "-1\r" "1a\r\"o, p\"\r\r" "12?\r");
  // At prompt 3 the answer -1 steps back to number 2, where 1a overwrites 3cd?. The answer 12? has
  // three characters ending in "?", so it ends the list with two names instead of asking for a
  // prefix.
  f.names = AskNameRequest(f.parts.console);
  EXPECT_THROW(RunNameSearch(f.parts, f.names), platform::ReturnToMenu);
  // The search throws before it waits for a key, so the last screen kept is still that of the
  // final surname prompt.
  const std::vector<std::string> screen = f.LastWait();
  EXPECT_EQ(" 1) most significant name: 2b   next: tavin   least: x", screen[0]);
  EXPECT_EQ(" 2) most significant name: 3cd?   next: t   least:", screen[1]);
  EXPECT_EQ(" 3) most significant name: -1", screen[2]);
  EXPECT_EQ(" 2) most significant name: 1a   next: \"o, p\"   least:", screen[3]);
  EXPECT_EQ(" 3) most significant name:", screen[4]);  // before its answer 12?
  ASSERT_EQ(2, f.names.count);
  EXPECT_EQ("1A", f.names.slots[1].surname);  // sorted before 2B
  // The quotes let the answer hold a comma and are not stored.
  EXPECT_EQ("O, P", f.names.slots[1].next_name);
  EXPECT_EQ("2B", f.names.slots[2].surname);
  EXPECT_EQ("TAVIN", f.names.slots[2].next_name);
  EXPECT_EQ("X", f.names.slots[2].least_name);
  // The screen was cleared and one empty line written: the cursor stands on row 2.
  EXPECT_EQ(2, f.parts.screen.row());
}

TEST(NameEntryTest, PrefixMarkOnlyAfterMoreThanThreeCharacters) {
  SearchFixture f;
  // Three answers a name, the empty ones for next and least name. "1bc?" has four characters and
  // becomes a prefix, while "1?" ends the list.
  f.terminal.Type("1bc?\r\r\r" "1b\r\r\r" "1ab\r\r\r" "1?\r");
  f.names = AskNameRequest(f.parts.console);
  EXPECT_THROW(RunNameSearch(f.parts, f.names), platform::ReturnToMenu);
  ASSERT_EQ(3, f.names.count);
  EXPECT_EQ("1AB", f.names.slots[1].surname);
  EXPECT_EQ("1B", f.names.slots[2].surname);
  EXPECT_EQ("1BC\0"s, f.names.slots[3].surname);
}

TEST(NameEntryTest, NoNamesReturnsWithoutFinishSearch) {
  SearchFixture f;
  f.terminal.Type("a\r");
  EXPECT_NO_THROW(f.names = AskNameRequest(f.parts.console));
  EXPECT_EQ(0, f.names.count);  // the menu searches for nothing
  EXPECT_EQ(1u, f.terminal.waits().size());  // only the prompt waited
}

TEST(NameEntryTest, NinetyNineNamesEndTheEntryByThemselves) {
  SearchFixture f;
  std::string keys;
  // The digit runs through 0 to 9 repeatedly, so the sort has many equal surnames to settle, with
  // 90 first and 99 last.
  for (int i = 0; i < 99; ++i) keys += "9" + std::to_string(i % 10) + "\r\r\r";
  f.terminal.Type(keys);  // a 100th prompt would run out of keys: EndOfInput
  f.names = AskNameRequest(f.parts.console);
  EXPECT_THROW(RunNameSearch(f.parts, f.names), platform::ReturnToMenu);
  EXPECT_EQ(99, f.names.count);
  EXPECT_EQ("90", f.names.slots[1].surname);
  EXPECT_EQ("99", f.names.slots[99].surname);
}

TEST(NameEntryTest, BadInputIsRefusedOrTakenAsBytes) {
  SearchFixture f;
  f.WriteRecords({"\xC4\x80\xFF,\xE9,,,"});  // sorts after "ZEH": the last file
  f.parts.output.switches().printer = true;
  const std::string long_answer(200, 'z');
  // The answer with a bare comma is asked again, so it takes no slot; two names follow, then an
  // empty answer ends the list and x serves the final key wait.
  f.terminal.Type("a,b\r" "\xC4\x80\xFF\r\xE9\r\r" + long_answer + "\r\r\r" "\r" "x");
  EXPECT_NO_THROW(f.names = AskNameRequest(f.parts.console));
  EXPECT_NO_THROW(RunNameSearch(f.parts, f.names));
  EXPECT_EQ(2, f.names.count);
  EXPECT_EQ("\xC4\x80\xFF", f.names.slots[2].surname);  // bytes from 128 sort last
  const std::vector<std::string> lines = f.PrintedLines();
  ASSERT_GE(lines.size(), 3u);
  // Both names fall in the last file. The Z name sorts first and stops at the only record, which
  // is past it; the second name then resumes at that same record and prints it.
  EXPECT_TRUE(lines[0].starts_with(kBlank20 + "not found: ZZZZ")) << lines[0];
  EXPECT_EQ("\xC4\x80\xFF  \xE9 ", lines[1]);
}

}  // namespace
}  // namespace searches
