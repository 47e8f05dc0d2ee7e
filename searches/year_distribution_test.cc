#include "searches/year_distribution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/tables.h"
#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"
#include "screen/console.h"
#include "screen/output.h"
#include "screen/status_line.h"

namespace searches {
namespace {

constexpr uint8_t kNormal = 7;
constexpr uint8_t kHighlight = 112;

// The screen and outputs a distribution is shown on.
struct Distribution {
  base::ScreenModel screen;
  doubles::ScriptedTerminal terminal;
  doubles::RecordingPrinter printer;
  screen::Console console{screen, terminal};
  screen::Output out{console, printer};
  screen::StatusLine status{out};
  database::Tables tables;
  std::string code = "FR";  // the first requested country
  CountryTotals totals;

  void Count(int year, int count) { totals.slots[year - 1930] = count; }
};

// The chart the program should draw for these counts, built cell by cell from the layout:
// frame, title, both scales, the bars, the year digits and the two labels.
struct ExpectedChart {
  std::vector<std::string> ch = std::vector<std::string>(26, std::string(81, ' '));
  std::vector<std::vector<uint8_t>> attr =
      std::vector<std::vector<uint8_t>>(26, std::vector<uint8_t>(81, kNormal));

  void Put(int row, int col, char c, uint8_t a = kNormal) {
    ch[row][col] = c;
    attr[row][col] = a;
  }
  void Text(int row, int col, const std::string& text, uint8_t a = kNormal) {
    for (std::size_t i = 0; i < text.size(); ++i) Put(row, col + static_cast<int>(i), text[i], a);
  }
};

void ExpectScreen(const ExpectedChart& expected, const base::ScreenModel& screen) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(expected.ch[row][col])),
                static_cast<int>(screen.At(row, col).ch))
          << "row " << row << " col " << col;
      EXPECT_EQ(static_cast<int>(expected.attr[row][col]), static_cast<int>(screen.At(row, col).attr))
          << "row " << row << " col " << col;
    }
  }
}

TEST(YearChartTest, SingleCountOfFiveIn1945) {
  Distribution d;
  d.Count(1945, 5);
  DrawYearChart(d.out, "France", d.totals, 5);

  ExpectedChart e;
  const char h = static_cast<char>(205);
  const char v = static_cast<char>(186);
  e.Put(1, 1, static_cast<char>(201), kHighlight);
  e.Put(1, 80, static_cast<char>(187), kHighlight);
  e.Put(25, 1, static_cast<char>(200), kHighlight);
  e.Put(25, 80, static_cast<char>(188), kHighlight);
  for (int col = 2; col <= 79; ++col) {
    e.Put(1, col, h, kHighlight);
    e.Put(25, col, h, kHighlight);
  }
  for (int row = 2; row <= 24; ++row) {
    e.Put(row, 1, v, kHighlight);
    e.Put(row, 80, v, kHighlight);
  }
  e.Text(2, 3, " entry-years for France ", kHighlight);
  // Scale values: 0 on rows 22 to 20, 1 on rows 19 to 16, ..., 5 on row 3.
  const int scale_by_row[] = {/*row 3*/ 5, 4, 4, 4, 4, 3, 3, 3, 3, 2,
                              2,           2, 2, 1, 1, 1, 1, 0, 0, 0};
  for (int row = 3; row <= 22; ++row) {
    const std::string value = "    " + std::to_string(scale_by_row[row - 3]);
    e.Text(row, 8, value);
    e.Text(row, 73, value);
  }
  for (int col = 14; col <= 73; ++col) {
    const int year = col + 16;
    e.Put(23, col, static_cast<char>('0' + year / 10));
    e.Put(24, col, static_cast<char>('0' + year % 10));
  }
  for (int row = 4; row <= 22; ++row) e.Put(row, 29, static_cast<char>(219));  // 19 full blocks
  e.Put(3, 29, static_cast<char>(220));                                          // and a half
  e.Text(23, 3, " calendar ", kHighlight);
  e.Text(24, 5, " year ", kHighlight);
  ExpectScreen(e, d.screen);
}

TEST(YearChartTest, BarTopsOnTheHalfRowMarks) {
  Distribution d;
  d.Count(1930, 1);   // h = 0.25: nothing
  d.Count(1931, 2);   // h = 0.75: a half block on row 22
  d.Count(1932, 3);   // h = 1.25: one full block on row 22
  d.Count(1960, 20);  // h = 9.75: 9 full blocks and a half on row 13
  d.Count(1989, 40);  // the largest, in the column the right scale starts in
  DrawYearChart(d.out, "France", d.totals, 40);
  const auto cell = [&](int row, int col) { return static_cast<int>(d.screen.At(row, col).ch); };
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(' ', cell(row, 14)) << "1930 row " << row;
    EXPECT_EQ(row == 22 ? 220 : ' ', cell(row, 15)) << "1931 row " << row;
    EXPECT_EQ(row == 22 ? 219 : ' ', cell(row, 16)) << "1932 row " << row;
    EXPECT_EQ(row >= 14 ? 219 : (row == 13 ? 220 : ' '), cell(row, 44)) << "1960 row " << row;
    EXPECT_EQ(row >= 4 ? 219 : 220, cell(row, 73)) << "1989 row " << row;
  }
  EXPECT_EQ("   40", d.screen.RowText(3).substr(7, 5));
  EXPECT_EQ("    2", d.screen.RowText(22).substr(7, 5));
  EXPECT_EQ("  40", d.screen.RowText(3).substr(73, 4));  // the bar covers the scale's blank
}

TEST(YearTableTest, TableAndTotalsReachThePrinter) {
  Distribution d;
  d.out.switches().printer = true;
  d.Count(1945, 5);
  d.totals.entry_count = 1;
  ShowYearDistribution(d.out, d.status, d.tables, d.code, d.totals);

  std::string expected = "\r\ndistribution of entry-years for France\r\n\r\n";
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 60; c += 10) {
      expected += " " + std::to_string(1930 + c + r) + ":" + (c + r == 15 ? "   5" : "   0") + "  ";
    }
    expected += "\r\n";
  }
  expected += "\r\nentry-years = 5    entries = 1    years per entry = 5.00\r\n\r\n";
  EXPECT_EQ(expected, d.printer.all());
  // The sixth table row holds 1945 in its second cell.
  EXPECT_EQ(" 1935:   0   1945:   5   1955:   0   1965:   0   1975:   0   1985:   0",
            d.printer.all().substr(d.printer.all().find(" 1935:"), 70));
  // No " more " before the chart while the printer is on; the chart replaces the table.
  EXPECT_TRUE(d.terminal.waits().empty());
  EXPECT_EQ(201, d.screen.At(1, 1).ch);
}

TEST(YearTableTest, NoEntriesLeavesTheTotalsLineOpen) {
  Distribution d;
  d.out.switches().printer = true;
  ShowYearDistribution(d.out, d.status, d.tables, d.code, d.totals);
  const std::string all = d.printer.all();
  EXPECT_EQ("entry-years = 0    entries = 0    years per entry =\r\n",
            all.substr(all.find("entry-years =")));
  // All counts 0: no chart, " search completed " on the status line.
  EXPECT_EQ(" search completed", base::ScreenRows(d.screen)[24]);
  EXPECT_NE(201, d.screen.At(1, 1).ch);
}

TEST(YearTableTest, ZeroCountsWithEntriesShowTheMeanAndNoChart) {
  Distribution d;
  d.totals.entry_count = 3;
  d.terminal.Type(" ");  // the " more " prompt after the totals
  ShowYearDistribution(d.out, d.status, d.tables, d.code, d.totals);
  ASSERT_EQ(1u, d.terminal.waits().size());
  const std::vector<std::string>& at_more = d.terminal.waits()[0];
  EXPECT_EQ("entry-years = 0    entries = 3    years per entry = 0.00", at_more[17]);
  EXPECT_EQ(" 1930:   0   1940:   0   1950:   0   1960:   0   1970:   0   1980:   0", at_more[6]);
  EXPECT_EQ("distribution of entry-years for France", at_more[4]);
  EXPECT_EQ(" more", at_more[24].substr(49));
  EXPECT_EQ(" search completed", base::ScreenRows(d.screen)[24]);
}

// The mean is rounded as the PC printed it: an exact half goes up.
TEST(YearTableTest, MeanRoundsAnExactHalfUp) {
  struct MeanCase {
    int years;    // counted in the slot of 1950
    int entries;
    const char* totals;
  };
  const MeanCase cases[] = {
      {17, 8, "entry-years = 17    entries = 8    years per entry = 2.13"},
      {1, 8, "entry-years = 1    entries = 8    years per entry = 0.13"},
      {3, 8, "entry-years = 3    entries = 8    years per entry = 0.38"},
      {2, 3, "entry-years = 2    entries = 3    years per entry = 0.67"},
      {50, 4, "entry-years = 50    entries = 4    years per entry =12.50"},
  };
  for (const MeanCase& c : cases) {
    Distribution d;
    d.out.switches().printer = true;
    d.Count(1950, c.years);
    d.totals.entry_count = c.entries;
    ShowYearDistribution(d.out, d.status, d.tables, d.code, d.totals);
    const std::string all = d.printer.all();
    const std::size_t at = all.find("entry-years =");
    EXPECT_EQ(c.totals, all.substr(at, all.find("\r\n", at) - at));
  }
}

TEST(YearTableTest, NAtMoreDrawsNoChart) {
  Distribution d;
  d.Count(1950, 2);
  d.totals.entry_count = 2;
  d.terminal.Type("n");
  EXPECT_THROW(ShowYearDistribution(d.out, d.status, d.tables, d.code, d.totals), platform::ReturnToMenu);
  EXPECT_NE(201, d.screen.At(1, 1).ch);
}

TEST(NumberInPlacesTest, RightAlignedOrWholeAfterPercent) {
  EXPECT_EQ("   0", NumberInPlaces(0, 4));
  EXPECT_EQ("9999", NumberInPlaces(9999, 4));
  EXPECT_EQ("%10000", NumberInPlaces(10000, 4));
  EXPECT_EQ("  250", NumberInPlaces(250, 5));
}

}  // namespace
}  // namespace searches
