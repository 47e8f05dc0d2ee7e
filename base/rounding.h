// Rounding as the PC's formatted print and its conversions to whole numbers did: to the nearest,
// and an exact half away from zero (2.125 gives 2.13 at two decimals, 0.125 gives 0.13), never
// to the even neighbour as the C library's formats do.
#ifndef QUORBIX_BASE_ROUNDING_H_
#define QUORBIX_BASE_ROUNDING_H_

#include <string>

namespace base {

// The nearest whole number; an exact half goes away from zero.
double RoundHalfUp(double value);
// value with places decimals (0 to 6), rounded as above, right-aligned in width characters (a
// wider number is written whole), a 0 before the point below 1: " 2.13" for 2.125 in 5.2.
// A single-precision value is rounded at its exact binary value: 2.675f, a little below 2.675,
// gives 2.67.
std::string FixedText(double value, int width, int places);

}  // namespace base

#endif  // QUORBIX_BASE_ROUNDING_H_
