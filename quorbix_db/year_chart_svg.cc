/*
 * Builds the whole SVG as one string, front to back. SVG paints in document order, so the scale
 * lines come before the bars and lie under them, and the baseline and year labels come last.
 * Heights go through one closure that maps a count to a y coordinate, using a scale top rounded up
 * from the largest count; horizontal places come from SlotCentre. The country's name passes
 * through AppendEscaped wherever it is written, because it becomes XML text.
 */
#include "quorbix_db/year_chart_svg.h"

#include <algorithm>
#include <string_view>

namespace dbtools {
namespace {

// The drawing's frame, in its units; the plot holds the bars over the baseline.
constexpr int kWidth = 960;
constexpr int kHeight = 540;
constexpr int kPlotLeft = 80;
constexpr int kPlotRight = 940;
constexpr int kPlotTop = 110;
constexpr int kBaseline = 460;
// With 60 slots this is 860 / 60, about 14.33 units a year; a bar takes 0.7 of it, about 10, and
// the rest is the gap.
constexpr double kSlot = double(kPlotRight - kPlotLeft) / searches::kYearSlots;
constexpr double kBar = kSlot * 0.7;
constexpr double kLeastBar = 2;  // a count of 1 among thousands still shows
// The slot year counts from 1900. With 1930 in slot 0, slot 59 is labelled 1989.
constexpr int kFirstYear = 1900 + searches::kFirstSlotYear;

// std::to_string writes six decimals, so trailing zeros are cut and then a bare point:
// "136.250000" becomes "136.25" and "460.000000" becomes "460". The point stops the cut, so the
// zeros of a whole number such as 460 stay.
std::string Number(double value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// The four characters replaced are ASCII and never occur inside a multibyte UTF-8 sequence, so
// going byte by byte leaves other letters whole.
void AppendEscaped(std::string_view text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      default: out->push_back(c);
    }
  }
}

// The step of the scale: 1, 2 or 5 times a power of ten, giving at most five steps to largest.
int ScaleStep(int largest) {
  // Candidates rise as 1, 2, 5, 10, 20, 50, and the first that reaches largest in five steps wins.
  // For 37, 5 reaches only 25 and 10 reaches 50, so the step is 10.
  for (int power = 1;; power *= 10) {
    for (int factor : {1, 2, 5}) {
      if (largest <= factor * power * 5) return factor * power;
    }
  }
}

// The half puts the centre in the middle of the slot: slot 0 is centred about 7.17 units right of
// kPlotLeft.
double SlotCentre(int slot) { return kPlotLeft + kSlot * (slot + 0.5); }

}  // namespace

std::string YearChartSvg(const YearChart& chart) {
  const int largest = *std::max_element(chart.counts.begin(), chart.counts.end());
  const int step = ScaleStep(std::max(largest, 1));
  // The top is the largest count rounded up to a whole step: 37 with step 10 gives (37 + 9) / 10 *
  // 10 = 40. Taking at least 1 keeps it above zero for the division in level, even when every
  // count is zero.
  const int top = std::max(largest, 1) <= step ? step : (std::max(largest, 1) + step - 1) / step * step;
  const double height = kBaseline - kPlotTop;
  // SVG's y grows downwards, so a larger count gives a smaller y. With top 40, a count of 0 lies
  // at 460, 37 at 136.25 and 40 at 110. The count is a double, so the division keeps its fraction.
  const auto level = [&](double count) { return kBaseline - count / top * height; };

  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"254mm\" height=\"142.875mm\" "
      "viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
      "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";

  svg += "<text x=\"" + std::to_string(kWidth / 2) +
         "\" y=\"40\" text-anchor=\"middle\" font-size=\"24\" font-weight=\"bold\">"
         "Entry years for ";
  AppendEscaped(chart.country, &svg);
  // Only from is tested, so from and to must be both set or both empty.
  svg += chart.from.empty() ? std::string(" (search: all years)")
                            : " (search: " + chart.from + " to " + chart.to + ")";
  svg += "</text>\n<text x=\"" + std::to_string(kWidth / 2) +
         "\" y=\"70\" text-anchor=\"middle\" font-size=\"14\">Every record of ";
  AppendEscaped(chart.country, &svg);
  svg += " is counted, whatever its years, not only the years asked for: " +
         std::to_string(chart.records) + (chart.records == 1 ? " record" : " records") +
         "</text>\n";

  // The scale: a light line at each step, its count at the left.
  svg += "<g font-size=\"13\" text-anchor=\"end\">\n";
  // Zero gets no light line here, as the baseline is drawn later; its label follows the loop. The
  // 4 units added to y bring the digits level with their line.
  for (int value = step; value <= top; value += step) {
    const std::string y = Number(level(value));
    svg += "<line x1=\"" + std::to_string(kPlotLeft) + "\" y1=\"" + y + "\" x2=\"" +
           std::to_string(kPlotRight) + "\" y2=\"" + y + "\" stroke=\"#d8d8d8\"/>\n";
    svg += "<text x=\"" + std::to_string(kPlotLeft - 8) + "\" y=\"" + Number(level(value) + 4) +
           "\">" + std::to_string(value) + "</text>\n";
  }
  svg += "<text x=\"" + std::to_string(kPlotLeft - 8) + "\" y=\"" +
         std::to_string(kBaseline + 4) + "\">0</text>\n</g>\n";

  // The bars, the largest count above each bar that holds it.
  svg += "<g fill=\"#1f4e8c\">\n";
  for (int slot = 0; slot < searches::kYearSlots; ++slot) {
    const int count = chart.counts[static_cast<std::size_t>(slot)];
    if (count <= 0) continue;
    // With a top of 5000 a count of 1 would be 0.07 units high; it is raised to 2.
    const double bar = std::max(kLeastBar, kBaseline - level(count));
    svg += "<rect x=\"" + Number(SlotCentre(slot) - kBar / 2) + "\" y=\"" +
           Number(kBaseline - bar) + "\" width=\"" + Number(kBar) + "\" height=\"" +
           Number(bar) + "\"><title>" + std::to_string(kFirstYear + slot) + ": " +
           std::to_string(count) + "</title></rect>\n";
  }
  svg += "</g>\n<g font-size=\"12\" text-anchor=\"middle\">\n";
  for (int slot = 0; slot < searches::kYearSlots; ++slot) {
    const int count = chart.counts[static_cast<std::size_t>(slot)];
    // Years that tie for the largest count are each labelled. The first test keeps an empty chart
    // from writing a zero over every slot.
    if (count <= 0 || count != largest) continue;
    svg += "<text x=\"" + Number(SlotCentre(slot)) + "\" y=\"" +
           Number(std::min(level(count), kBaseline - kLeastBar) - 5) + "\">" +
           std::to_string(count) + "</text>\n";
  }
  svg += "</g>\n";
  // This looks at the yearly counts, not at chart.records, so the message can stand under a record
  // total above zero.
  if (largest <= 0) {
    svg += "<text x=\"" + std::to_string((kPlotLeft + kPlotRight) / 2) + "\" y=\"" +
           std::to_string((kPlotTop + kBaseline) / 2) +
           "\" text-anchor=\"middle\" font-size=\"16\">No record of ";
    AppendEscaped(chart.country, &svg);
    svg += " falls in 1930 to 1989</text>\n";
  }

  // The baseline just under the bars, and each year under its bar, read upwards.
  svg += "<line x1=\"" + std::to_string(kPlotLeft) + "\" y1=\"" + std::to_string(kBaseline + 1) +
         "\" x2=\"" + std::to_string(kPlotRight) + "\" y2=\"" + std::to_string(kBaseline + 1) +
         "\" stroke=\"black\" stroke-width=\"2\"/>\n";
  svg += "<g font-size=\"11\" text-anchor=\"end\">\n";
  for (int slot = 0; slot < searches::kYearSlots; ++slot) {
    // The text is turned about its own anchor, so x and y must be the same in the attributes and
    // in rotate. After the turn the digits lie to the left of x, and the 4 units added bring them
    // back under the bar's centre.
    const std::string x = Number(SlotCentre(slot) + 4);
    const std::string y = std::to_string(kBaseline + 10);
    svg += "<text x=\"" + x + "\" y=\"" + y + "\" transform=\"rotate(-90 " + x + " " + y +
           ")\">" + std::to_string(kFirstYear + slot) + "</text>\n";
  }
  svg += "</g>\n<text x=\"" + std::to_string((kPlotLeft + kPlotRight) / 2) + "\" y=\"" +
         std::to_string(kHeight - 12) +
         "\" text-anchor=\"middle\" font-size=\"14\">calendar year</text>\n"
         "<text x=\"20\" y=\"" + std::to_string((kPlotTop + kBaseline) / 2) +
         "\" text-anchor=\"middle\" font-size=\"14\" transform=\"rotate(-90 20 " +
         std::to_string((kPlotTop + kBaseline) / 2) + ")\">records</text>\n</svg>\n";
  return svg;
}

}  // namespace dbtools
