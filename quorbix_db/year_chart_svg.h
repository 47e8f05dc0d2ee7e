// The entry-year distribution of a country search as a picture for a report: an SVG bar chart
// of the 60 yearly counts, 1930 to 1989, that the search's table shows. Each year is labelled
// under its bar, and each bar that holds the largest count has the count above it; a scale
// runs up the left side. The title names the country and the years asked for, and a note says
// that every record of the country is counted, not only those of the years asked for; a chart
// without a count says so.
//
// The drawing is 960 by 540 units, given as 254 mm by 142.875 mm: a renderer that takes 96
// units an inch shows it 960 pixels wide, and it prints across a landscape A4 or letter page.
#ifndef QUORBIX_QUORBIX_DB_YEAR_CHART_SVG_H_
#define QUORBIX_QUORBIX_DB_YEAR_CHART_SVG_H_

#include <array>
#include <string>

#include "searches/country_request.h"

namespace dbtools {

struct YearChart {
  std::string country;  // the first country's name, UTF-8
  std::string from;     // the years asked for it, four digits each; both empty for all years
  std::string to;
  std::array<int, searches::kYearSlots> counts{};  // 1930 first
  int records = 0;  // the records of the country counted
};

// The whole SVG document, UTF-8.
std::string YearChartSvg(const YearChart& chart);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_YEAR_CHART_SVG_H_
