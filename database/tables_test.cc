/*
 * Checks the tables against known values and against slower recomputations: the ranges of the file
 * codes, country names and codes, the two-page list, the source code arithmetic and the help
 * offsets. Each test that needs loaded data builds its own Tables, so the tests share no state and
 * can run in any order. Expected figures such as 145 and 15481 are written out by hand, so a
 * change to the tables has to be matched here.
 */
#include "database/tables.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text.h"

namespace database {
namespace {

TEST(TablesTest, FileLookupPicksTheFileWhoseRangeHoldsTheKey) {
  const Tables tables;
  struct Case {
    const char* key;
    std::optional<int> index;
  };
  // The key need not be a code: "SMITH" falls in file 131, whose code "SKM" is the last one not
  // after it. "AA" is a prefix of "AAA", so it sorts before the first code and has no file. "\x80"
  // must land in the last file, which holds only if bytes compare as unsigned.
  const Case kCases[] = {
      {"AAA", 0},   {"COO", 30},   {"COOL", 30},  {"CON", 29},      {"SMITH", 131},
      {"SAA", 124}, {"SZZ", 137},  {"ZEH", 154},  {"ZZZZ", 154},    {"smith", 154},
      {"AA", std::nullopt},        {"A", std::nullopt},             {"", std::nullopt},
      {"AAB", 0},   {"ADC", 0},    {"ADD", 1},    {"\x80", 154},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.index, tables.FileLookup(c.key)) << "key: " << c.key;
}

TEST(TablesTest, FileCodesAscendAndNameTheirOwnFiles) {
  const Tables tables;
  EXPECT_EQ("AAA", tables.FileCode(0));
  EXPECT_EQ("SKM", tables.FileCode(131));
  EXPECT_EQ("ZEH", tables.FileCode(kFileCount - 1));
  for (int i = 0; i < kFileCount; ++i) {
    const std::string& code = tables.FileCode(i);
    ASSERT_EQ(3u, code.size()) << i;
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        << code;
    if (i > 0) {
      // The order must be strict: with two equal codes the lookup would take the later index and
      // the earlier file could never be reached.
      EXPECT_LT(tables.FileCode(i - 1), code) << i;
    }
    // A range includes its own code, so looking up a code gives back its index.
    EXPECT_EQ(i, tables.FileLookup(code)) << code;
  }
}

TEST(TablesTest, CountryLookupTakesNamesInCapitals) {
  const Tables tables;
  struct Case {
    const char* name;
    std::optional<std::string> code;
  };
  // Only the whole name in capitals matches: a first word, small letters or a trailing space give
  // nothing. Two names may share a code, as "SRI LANKA" and "CEYLON" do.
  const Case kCases[] = {
      {"SRI LANKA", "SL"},     {"CEYLON", "SL"},       {"SRI", std::nullopt},
      {"DOMINICA", "DM"},      {"DOMINICAN REP", "DR"}, {"RHODESIA", "ZB"},
      {"CEN AFRICA REP", "CE"}, {"UNITED ARAB EM", "UA"}, {"Italy", std::nullopt},
      {"NAMIBIA", "NA"},       {"", std::nullopt},      {"ITALY ", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.code, tables.CountryLookup(c.name)) << c.name;
}

TEST(TablesTest, CountryNameLookupGivesTheEarlierPairOrTheCode) {
  const Tables tables;
  // "ZB" belongs to two names and the earlier pair wins. A code that no pair carries comes back
  // unchanged, whatever its length.
  const std::pair<const char*, const char*> kCases[] = {
      {"ZB", "Zimbabwe"}, {"SL", "Sri Lanka"}, {"ZA", "Zaire"},       {"BI", "Benin"},
      {"BK", "Burkina Faso"}, {"BN", "Britain"}, {"NA", "Namibia"},  {"XX", "XX"},
      {"", ""},           {"ITA", "ITA"},
  };
  for (const auto& [code, name] : kCases) EXPECT_EQ(name, tables.CountryNameLookup(code)) << code;
}

TEST(TablesTest, CountryNameLookupAgreesWithTheTableForEveryTwoBytes) {
  // The name of the first entry that carries the code, found the slow way, for every code of
  // two bytes: the looked-up table must give the same.
  const Tables tables;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The braces build a string of exactly two bytes, so zero bytes and bytes above 127 are
      // tried as well.
      const std::string code{static_cast<char>(a), static_cast<char>(b)};
      std::string want = code;
      for (const auto& [name, pair_code] : tables.countries()) {
        if (pair_code == code) {
          want = name;
          break;
        }
      }
      // Stops at the first mismatch, as one fault could otherwise report up to 65536 failures.
      ASSERT_EQ(want, tables.CountryNameLookup(code)) << a << " " << b;
    }
  }
}

TEST(TablesTest, CountryListLinesAreTheTwoPagesOfColumns) {
  const Tables tables;
  // Pads every name but the last to 16 columns, so "Iraq" gets 12 spaces. A padded name must not
  // exceed 16 characters, or the unsigned subtraction wraps.
  auto line = [](std::vector<std::string> names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
      text += names[i];
      if (i + 1 < names.size()) text.append(16 - names[i].size(), ' ');
    }
    return text;
  };
  EXPECT_EQ(line({"Afghanistan", "Cambodia", "El Salvador", "Iraq", "Mauritania"}),
            tables.CountryListLine(0));
  EXPECT_EQ(line({"Puerto Rico", "Sierra Leone", "Swaziland", "Togo", "USSR"}),
            tables.CountryListLine(21));
  EXPECT_EQ(line({"Seychelles", "Suriname", "Tibet", "Uruguay", "Zimbabwe"}),
            tables.CountryListLine(28));
}

TEST(TablesTest, CountryListHoldsEveryNameOnceInColumnOrder) {
  const Tables tables;
  // Read back column by column within each block.
  std::vector<std::string> listed;
  // Appends one page in reading order, down each column and then across. The pages give 21 * 5 =
  // 105 and 8 * 5 = 40 cells, together the 145 names. A failed ASSERT leaves only this lambda, and
  // the test goes on.
  auto read_block = [&](int first_line, int line_count) {
    for (int column = 0; column < 5; ++column) {
      for (int l = first_line; l < first_line + line_count; ++l) {
        const std::string& text = tables.CountryListLine(l);
        ASSERT_LE(text.size(), 78u) << l;
        ASSERT_NE(' ', text.back()) << l;
        // The start is held to the line's length because substr throws beyond it; a missing cell
        // then reads as empty. The last column takes the rest of the line.
        std::string cell = text.substr(std::min<std::size_t>(text.size(), column * 16),
                                       column < 4 ? 16 : std::string::npos);
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        listed.push_back(cell);
      }
    }
  };
  read_block(0, 21);
  read_block(21, 8);
  std::vector<std::string> names;
  for (const auto& pair : tables.countries()) names.push_back(pair.first);
  ASSERT_EQ(145u, names.size());
  std::vector<std::string> sorted_listed = listed, sorted_names = names;
  std::sort(sorted_listed.begin(), sorted_listed.end());
  std::sort(sorted_names.begin(), sorted_names.end());
  EXPECT_EQ(sorted_names, sorted_listed);  // each name exactly once
  // Order is judged in capitals: by raw bytes "USSR" would come before "Uruguay", since 'S' is
  // less than 'r'.
  for (std::size_t i = 1; i < listed.size(); ++i) {
    EXPECT_LT(base::ToCapitals(listed[i - 1]), base::ToCapitals(listed[i]))
        << listed[i - 1] << " / " << listed[i];
  }
  auto at = [&](const char* name) { return std::find(listed.begin(), listed.end(), name); };
  EXPECT_LT(at("Uruguay"), at("USSR"));
  EXPECT_LT(at("Dominica"), at("Dominican Rep"));
}

TEST(TablesTest, SourceCodesAndIndicesConvert) {
  // 318 is 12 * 26 + 6, hence "MG"; 25 and 26 show the carry from the second letter to the first.
  const std::pair<int, const char*> kCases[] = {
      {0, "AA"}, {1, "AB"}, {25, "AZ"}, {26, "BA"}, {318, "MG"}, {675, "ZZ"}};
  for (const auto& [index, code] : kCases) {
    EXPECT_EQ(code, Tables::SourceCode(index)) << index;
    EXPECT_EQ(index, Tables::SourceIndex(code)) << code;
  }
  EXPECT_EQ("", Tables::SourceCode(-1));
  EXPECT_EQ("", Tables::SourceCode(676));
  EXPECT_EQ(-1, Tables::SourceIndex("A"));
  EXPECT_EQ(-1, Tables::SourceIndex("ABC"));
  EXPECT_EQ(-1, Tables::SourceIndex(""));
}

TEST(TablesTest, SourceTitlesOutsideOneTo318AreEmpty) {
  const Tables tables;
  // Index 0 has a valid code, "AA", but no title.
  for (int index : {-5, 0, 319, 675, 100000}) EXPECT_EQ("", tables.SourceTitle(index)) << index;
}

TEST(TablesTest, EmbeddedSourceTitlesAreOneShortPrintableLineEach) {
  const Tables tables;
  // Without the embedded text every title is empty, and the checks below would fail for each
  // index.
  if (!tables.source_titles_embedded()) GTEST_SKIP() << "built without database/sources.txt";
  for (int index = 1; index <= kSourceCount; ++index) {
    const std::string& title = tables.SourceTitle(index);
    EXPECT_FALSE(title.empty()) << index;
    EXPECT_LE(title.size(), 68u) << index << ": " << title;
    EXPECT_TRUE(std::all_of(title.begin(), title.end(), [](char c) { return c >= 32 && c < 127; }))
        << index << ": " << title;
  }
}

TEST(TablesTest, HelpSectionsFollowTheOffsets) {
  const Tables tables;
  EXPECT_EQ(1, tables.HelpSectionStart(0));
  EXPECT_EQ(497, tables.HelpSectionLength(0));
  EXPECT_EQ(14148, tables.HelpSectionStart(12));
  EXPECT_EQ(1334, tables.HelpSectionLength(12));
  EXPECT_EQ(0, tables.HelpSectionLength(13));
  int total = 0;
  for (int n = 0; n < kHelpSections; ++n) total += tables.HelpSectionLength(n);
  // The lengths telescope to the last offset minus the first, 15482 - 1.
  EXPECT_EQ(15481, total);
}

}  // namespace
}  // namespace database
