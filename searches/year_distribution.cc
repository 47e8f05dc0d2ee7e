/*
 * Shows sixty yearly counts first as a text table, then as a bar chart, with slot i standing for
 * the year 1930 + i in both. ShowYearDistribution runs the two in turn: the table goes through the
 * output's paging, whose prompt can throw and so skip the chart, and the largest count decides
 * whether a chart is drawn and sets its scale. YearTableLines builds the same table from the same
 * helpers but returns it instead of showing it. The chart writes straight to fixed screen cells,
 * so where writes overlap the later one stays visible.
 */
#include "searches/year_distribution.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/rounding.h"
#include "base/text.h"
#include "database/entry_printer.h"
#include "database/tables.h"
#include "screen/output.h"
#include "screen/status_line.h"

namespace searches {
namespace {

constexpr int kTableRows = 10;
constexpr int kTableColumns = 6;   // one decade apart
constexpr int kFirstYear = 1930;
constexpr int kCountPlaces = 4;    // "####  "
constexpr int kScalePlaces = 5;    // "#####"
constexpr int kMeanPlaces = 5;     // "##.##"

// The chart's geometry: bars stand on row 22 and rise at most 20 rows, one screen column a year.
constexpr int kBarRows = 20;
constexpr int kBaseRow = 22;
constexpr int kFirstBarColumn = 14;
constexpr int kLastBarColumn = 73;
constexpr int kYearOfColumn = 16;  // column 14 shows the year 30
constexpr int kLeftScaleColumn = 8;
constexpr int kRightScaleColumn = 73;
constexpr float kBarOffset = -0.25f;  // the top of a bar lands on the half-row marks
constexpr float kHalfBlockThreshold = 0.5f;

// Code page 437 characters of the chart.
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kVertical = static_cast<char>(186);
constexpr char kFullBlock = static_cast<char>(219);
constexpr char kHalfBlock = static_cast<char>(220);

// The mean as "##.##" prints it: two decimals in five places, rounded.
std::string MeanText(float mean) {
  std::string out = base::FixedText(mean, kMeanPlaces, 2);
  // A mean that rounds to 100 or more needs six characters, so 100 comes out as "%100.00", while
  // 12.5 just fills the places as "12.50".
  if (static_cast<int>(out.size()) > kMeanPlaces) out.insert(0, "%");
  return out;
}

// Row r of the table: six cells a decade apart, "1930:   5  ".
std::string TableRow(const CountryTotals& totals, int r) {
  std::string row;
  // c steps through the decades and r picks the year within each, so row 5 reads slots 5, 15 and
  // so on up to 55, the years 1935 to 1985.
  for (int c = 0; c < kTableColumns * 10; c += 10) {
    row += base::NumberText(kFirstYear + c + r) + ":" +
           NumberInPlaces(totals.slots[c + r], kCountPlaces) + "  ";
  }
  return row;
}

// The sum of the yearly counts, in single precision as the table adds them.
float CountSum(const CountryTotals& totals) {
  // A float holds whole numbers exactly up to 16,777,216; beyond that the order of adding can
  // change the sum.
  float sum = 0.0f;
  for (int r = 0; r < kTableRows; ++r) {
    for (int c = 0; c < kTableColumns * 10; c += 10) sum += static_cast<float>(totals.slots[c + r]);
  }
  return sum;
}

// The totals line up to its mean.
std::string TotalsText(const CountryTotals& totals, float sum) {
  return "entry-years =" + base::NumberText(std::lround(sum)) + "    entries =" +
         base::NumberText(totals.entry_count) + "    years per entry =";
}

std::string Heading(const std::string& title) { return "distribution of entry-years for " + title; }

void WriteTable(screen::Output& out, const std::string& title, const CountryTotals& totals) {
  screen::Console& console = out.console();
  const float sum = CountSum(totals);
  console.ClearText();
  console.MoveTo(4, 1);
  out.StartPage();
  out.EmitLine("");
  out.EmitLine(Heading(title));
  out.EmitLine("");
  for (int r = 0; r < kTableRows; ++r) {
    out.EmitText(TableRow(totals, r));
    out.EmitLine("");
  }
  out.EmitLine("");
  out.EmitText(TotalsText(totals, sum));
  // With no entries there is no division, and the totals line stays open until the empty line
  // emitted at the end closes it on the printer.
  if (totals.entry_count != 0) {
    // Ends the totals line on every output without counting it.
    const std::string mean = MeanText(sum / static_cast<float>(totals.entry_count));
    console.Write(mean);
    console.LineEnd();
    out.CopyToPrinterAndFile(mean + "\r\n");
  }
  console.Write("\n\n\n");  // three line feeds, each a line end on the screen
  console.LineEnd();
  out.PromptAfterNextLine();  // the " more " prompt comes before the chart
  out.EmitLine("");
}

}  // namespace

std::string NumberInPlaces(long value, int width) {
  std::string text = base::RightAligned(value, width);
  if (static_cast<int>(text.size()) > width) text.insert(0, "%");
  return text;
}

void DrawYearChart(screen::Output& out, const std::string& title, const CountryTotals& totals,
                   int largest) {
  screen::Console& console = out.console();
  console.ClearAll();
  console.HighlightColours();
  const std::string line(base::kCols - 2, kHorizontal);
  console.MoveTo(1, 1);
  console.Write(kTopLeft + line + kTopRight);
  for (int row = 2; row <= base::kRows; ++row) {
    console.MoveTo(row, 1);
    console.Write(std::string(1, kVertical));
    console.MoveTo(row, base::kCols);
    console.Write(std::string(1, kVertical));
  }
  // The side walls also run through the last row, so the bottom border comes after them to put its
  // corners on top.
  console.MoveTo(base::kRows, 1);
  console.Write(kBottomLeft + line + kBottomRight);
  console.NormalColours();

  console.MoveTo(2, 3);
  console.HighlightColours();
  console.Write(" entry-years for " + title + " ");
  console.NormalColours();

  for (int s = 1; s <= kBarRows; ++s) {
    // Step s labels row 23 - s, so s = 20 puts the largest count on row 3. With a largest count of
    // 5, step 4 gives 1 on row 19, and steps 1 to 3 are cut down to 0.
    const float level = static_cast<float>(largest) * static_cast<float>(s) / 20.0f;
    const std::string value = NumberInPlaces(static_cast<long>(std::floor(level)), kScalePlaces);
    const int row = kBaseRow + 1 - s;
    console.MoveTo(row, kRightScaleColumn);
    console.Write(value);
    console.LineEnd();
    console.MoveTo(row, kLeftScaleColumn);
    console.Write(value);
    console.LineEnd();
  }

  // The bars come after the scales because the bar of 1989 shares column 73 with the first place
  // of the right scale and has to cover it.
  for (int x = kFirstBarColumn; x <= kLastBarColumn; ++x) {
    const int year = x + kYearOfColumn;
    const int count = totals.slots[x - kFirstBarColumn];
    console.MoveTo(kBaseRow + 1, x);
    console.Write(std::string(1, static_cast<char>('0' + year / 10)));
    console.MoveTo(kBaseRow + 2, x);
    console.Write(std::string(1, static_cast<char>('0' + year % 10)));
    // The largest count gives 20 - 0.25 = 19.75: 19 full blocks on rows 22 to 4 and a half block
    // on row 3. A count of 20 against 40 gives 9.75, so 9 full blocks and a half one on row 13.
    const float h = static_cast<float>(count) / static_cast<float>(largest) *
                        static_cast<float>(kBarRows) + kBarOffset;
    // A count of 0 gives -0.25, which has to become 0 here: rounding down to -1 would leave 0.75
    // and put a half block over the year digit on row 23.
    const int n = static_cast<int>(h);  // toward zero
    if (h - static_cast<float>(n) > kHalfBlockThreshold) {
      console.MoveTo(kBaseRow - n, x);
      console.Write(std::string(1, kHalfBlock));
    }
    for (int row = kBaseRow; row > kBaseRow - n; --row) {
      console.MoveTo(row, x);
      console.Write(std::string(1, kFullBlock));
    }
  }

  console.HighlightColours();
  console.MoveTo(kBaseRow + 1, 3);
  console.Write(" calendar ");
  console.MoveTo(kBaseRow + 2, 5);
  console.Write(" year ");
  console.NormalColours();
}

std::vector<std::string> YearTableLines(const database::Tables& tables,
                                        std::string_view country_code,
                                        const CountryTotals& totals) {
  const float sum = CountSum(totals);
  std::vector<std::string> lines = {"", Heading(database::GroupText(tables, country_code)), ""};
  for (int r = 0; r < kTableRows; ++r) lines.push_back(TableRow(totals, r));
  lines.push_back("");
  lines.push_back(TotalsText(totals, sum));
  // Keeps step with WriteTable: after a mean, the closing empty line is a line of its own; without
  // entries it only ends the totals line, so nothing is added.
  if (totals.entry_count != 0) {
    lines.back() += MeanText(sum / static_cast<float>(totals.entry_count));
    lines.push_back("");
  }
  return lines;
}

void ShowYearDistribution(screen::Output& out, screen::StatusLine& status,
                          const database::Tables& tables, std::string_view country_code,
                          const CountryTotals& totals) {
  const std::string title = database::GroupText(tables, country_code);
  WriteTable(out, title, totals);
  int largest = 0;
  for (int count : totals.slots) {
    if (count > largest) largest = count;
  }
  // The bar heights are divided by largest, so a table of zeros must stop here.
  if (largest == 0) {
    status.ShowMessage(" search completed ");
    return;
  }
  DrawYearChart(out, title, totals, largest);
}

}  // namespace searches
