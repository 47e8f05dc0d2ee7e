// The program's tables as a user names their rows: a country by code or name, whole or its
// leading letters, a source by code or the leading letters of its title, in any case.
#include "quorbix_db/reference_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "database/tables.h"

namespace dbtools {
namespace {

std::vector<std::string> Codes(const std::vector<TableRow>& rows) {
  std::vector<std::string> codes;
  for (const TableRow& row : rows) codes.push_back(row.code);
  return codes;
}

struct LookupCase {
  std::string word;
  std::vector<TableRow> rows;
};

TEST(ReferenceLookupTest, ACountryByCodeOrNameInAnyCase) {
  const database::Tables tables;
  const LookupCase kCases[] = {
      {"GE", {{"GE", "Germany"}}},
      {"ge", {{"GE", "Germany"}}},  // a code in small letters
      {"germany", {{"GE", "Germany"}}},
      {"GERM", {{"GE", "Germany"}}},
      {"Ceylon", {{"SL", "Ceylon"}}},  // a code's other name, as the table has it
      {"sri lanka", {{"SL", "Sri Lanka"}}},
      {"Niger", {{"NR", "Niger"}}},  // the whole name over the names it begins
      {"nige", {{"NG", "Nigeria"}, {"NR", "Niger"}}},
      {"XX", {}},
      {"Narnia", {}},
      {"", {}},
  };
  for (const LookupCase& c : kCases) {
    EXPECT_EQ(c.rows, MatchCountries(tables, c.word)) << c.word;
  }
  // A code with two names is offered once when both begin with the letters.
  for (const TableRow& row : MatchCountries(tables, "S")) EXPECT_NE("Ceylon", row.text);
}

TEST(ReferenceLookupTest, ASourceByCodeOrTheLeadingLettersOfItsTitle) {
  const database::Tables tables;
  const std::string& ab = tables.SourceTitle(database::Tables::SourceIndex("AB"));
  ASSERT_FALSE(ab.empty());
  EXPECT_EQ((std::vector<TableRow>{{"AB", ab}}), MatchSources(tables, "AB"));
  EXPECT_EQ((std::vector<TableRow>{{"AB", ab}}), MatchSources(tables, "ab"));
  EXPECT_EQ((std::vector<TableRow>{{"AB", ab}}), MatchSources(tables, ab));
  // Two letters that are no code are the leading letters of a title ("Aalto, M.: ...").
  EXPECT_EQ((std::vector<std::string>{"GU"}), Codes(MatchSources(tables, "AA")));
  EXPECT_EQ((std::vector<std::string>{}), Codes(MatchSources(tables, "MH")));
  const std::vector<TableRow> maritime = MatchSources(tables, "maritime");
  ASSERT_GT(maritime.size(), 1u);
  EXPECT_EQ("AC", maritime[0].code);  // in code order, as the menu offers them
  for (const TableRow& row : maritime) {
    EXPECT_EQ("MARITIME", base::ToCapitals(row.text.substr(0, 8))) << row.text;
  }
  EXPECT_TRUE(MatchSources(tables, "").empty());
}

TEST(ReferenceLookupTest, TheListingsHoldEveryRowInCodeOrder) {
  const database::Tables tables;
  const std::vector<TableRow> sources = SourceRows(tables);
  ASSERT_EQ(static_cast<std::size_t>(database::kSourceCount), sources.size());
  EXPECT_EQ("AB", sources.front().code);
  EXPECT_EQ("MG", sources.back().code);
  const std::vector<TableRow> countries = CountryRows(tables);
  EXPECT_EQ(tables.countries().size(), countries.size());
  for (std::size_t i = 1; i < countries.size(); ++i) {
    EXPECT_LE(countries[i - 1].code, countries[i].code);
  }
  // A code's names in table order: the name the program shows first.
  const auto sl = std::find(countries.begin(), countries.end(), TableRow{"SL", "Sri Lanka"});
  ASSERT_NE(countries.end(), sl);
  EXPECT_EQ((TableRow{"SL", "Ceylon"}), *(sl + 1));
}

}  // namespace
}  // namespace dbtools
