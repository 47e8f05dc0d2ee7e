#include "base/rounding.h"

#include <cmath>
#include <cstdio>

namespace base {

double RoundHalfUp(double value) { return std::round(value); }

std::string FixedText(double value, int width, int places) {
  // A float times a power of ten up to 10^6 is exact in a double, so the half is found at the
  // value's own digits; the rounded digits divided back print as themselves.
  const double scale = std::pow(10.0, places);
  const double rounded = RoundHalfUp(value * scale) / scale;
  char text[512];
  std::snprintf(text, sizeof text, "%*.*f", width, places, rounded);
  return text;
}

}  // namespace base
