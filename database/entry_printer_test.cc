#include "database/entry_printer.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/screen_model.h"
#include "database/tables.h"
#include "database/test_data_dir.h"

namespace database {
namespace {

using Lines = std::vector<std::string>;

// What the printer hands over, in order: "record: SOURCES" for each record, then each line.
class RecordedLines : public EntryLines {
 public:
  void EntryRecord(const Record& record) override { pieces.push_back("record: " + record.sources); }
  void EntryLine(std::string_view line) override { pieces.emplace_back(line); }
  Lines pieces;
};

// Prints the entry of the first record of bytes (a data file) and returns its pieces.
// *countries gets the countries field of the first record as read.
Lines PrintedPieces(const std::string& bytes, int* pages = nullptr,
                    std::string* countries = nullptr) {
  TestDataDir dir;
  dir.Write("DATA", bytes);
  DataChannel data;
  data.Open(dir.files(), "T:DATA");
  Record record;
  data.Read(&record);
  if (countries != nullptr) *countries = record.countries;
  const Tables tables("");
  RecordedLines to;
  const int counted = EntryPrinter(tables).Print(data, record, to);
  if (pages != nullptr) *pages = counted;
  return to.pieces;
}

TEST(EntryPrinterTest, RecordsComeBeforeTheLinesMadeOfThem) {
  int pages = 0;
  EXPECT_EQ((Lines{"record: AA(1)*", "N  A B", "  Italy 1975-82", "     (1)", "record: AA(2-3)",
                   "     (2-3)", "  total pages: 3"}),
            PrintedPieces("N,A,B,IT7582,AA(1)*\r\nN,A,B,FR8080,AA(2-3)\r\n", &pages));
  EXPECT_EQ(3, pages);
}

// The country lines as the screen made them: each group written at the cursor, a new line
// begun before a group once the cursor has passed column 55.
Lines ScreenCountryLines(const Tables& tables, const std::string& countries) {
  base::ScreenModel screen;
  Lines lines(1);
  for (std::size_t at = 0; at + 6 <= countries.size(); at += 6) {
    if (screen.col() > 55) {
      screen.LineEnd();
      lines.emplace_back();
    }
    const std::string text = "  " + GroupText(tables, countries.substr(at, 6));
    screen.Write(text);
    lines.back() += text;
  }
  return lines;
}

TEST(EntryPrinterTest, CountryLinesBreakWhereTheScreensCursorDid) {
  // Bytes of any kind in the groups, line ends and byte 0 among them: the printer counts the
  // columns as the screen does, so its lines break where the screen's cursor passed column 55.
  const Tables tables("");
  std::mt19937 random(1975);
  const std::string alphabet = std::string("CZITUAXY0123456789\r\n\t ", 23) + '\0';
  for (int i = 0; i < 3000; ++i) {
    std::string countries;
    const int groups = static_cast<int>(random() % 12);
    for (int g = 0; g < groups; ++g) {
      if (random() % 3 == 0) {
        countries += "CZ6075";  // the longest names fill a line soonest
        continue;
      }
      for (int j = 0; j < 6; ++j) countries += alphabet[random() % alphabet.size()];
    }
    std::string quoted;
    for (const char c : countries) quoted += c == '"' ? '\'' : c;
    std::string field;
    const Lines pieces = PrintedPieces("N,,,\"" + quoted + "\",\r\n", nullptr, &field);
    if (field.empty()) continue;  // no countries: no line
    const Lines expected = ScreenCountryLines(tables, field);
    ASSERT_EQ(pieces.size(), expected.size() + 3) << testing::PrintToString(field);
    const Lines shown(pieces.begin() + 2, pieces.begin() + 2 + static_cast<long>(expected.size()));
    EXPECT_EQ(expected, shown) << testing::PrintToString(field);
  }
}

TEST(EntryPrinterTest, PageCounting) {
  const std::pair<const char*, int> kCases[] = {
      {"(12-15 20)", 5}, {"(123-45)", 23}, {"(123-145)", 23}, {"(8-12)", 5}, {"(3)", 1},
      {"()", 1},         {"(1 2 3)", 3},   {"(1  2)", 3},     {"(IV)", 1},   {"(x-y)", 1},
      {"(10-9)", 10},     {"(12-)", 1},     {"(-5)", 6},       {"(99-101)", 3},
      {"(1.4-2.6)", 2},  {"", 1},          {"(", 1},          {"(5", 1},
  };
  for (const auto& [paren, pages] : kCases) EXPECT_EQ(pages, CountPages(paren, 0)) << paren;
  EXPECT_EQ(25, CountPages("(1)", 24));
  // The count is a 16-bit number: it stops at the limits instead of wrapping.
  EXPECT_EQ(32767, CountPages("(1-99999999999999)", 0));
  EXPECT_EQ(32767, CountPages("(3)", 32767));
  EXPECT_EQ(-32767, CountPages("(99999-00000)", 0));  // -99999 stops at -32768, then +1
}

TEST(EntryPrinterTest, GroupText) {
  const Tables tables("");
  const std::pair<const char*, const char*> kCases[] = {
      {"IT7582", "Italy 1975-82"}, {"FR8080", "France 1980"}, {"SL6070", "Sri Lanka 1960-70"},
      {"XX7071", "XX 1970-71"},    {"IT", "Italy"},           {"ZB8182", "Zimbabwe 1981-82"},
      {"BK0000", "Burkina Faso 1900"},
  };
  for (const auto& [group, text] : kCases) EXPECT_EQ(text, GroupText(tables, group)) << group;
  // Shorter or longer texts than a group are not given by the program; they stay in bounds.
  EXPECT_EQ(" 19-", GroupText(tables, ""));
  EXPECT_EQ("Italy 198-T8", GroupText(tables, "IT8"));
  EXPECT_EQ("Italy 1975-2X", GroupText(tables, "IT75822X"));
}

}  // namespace
}  // namespace database
