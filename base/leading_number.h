// The number a text begins with, as the data files and the typed years write numbers.
#ifndef QUORBIX_BASE_LEADING_NUMBER_H_
#define QUORBIX_BASE_LEADING_NUMBER_H_

#include <string_view>

namespace base {

// Leading blanks skipped, then the decimal digits up to the first other character. A sign or a
// point is not part of a number: a text that begins with anything but a digit gives 0 ("-12"
// and ".5" are 0, "12-" is 12). Values beyond kLargestLeadingNumber are that value.
constexpr long kLargestLeadingNumber = 1000000000;
long LeadingNumber(std::string_view text);

}  // namespace base

#endif  // QUORBIX_BASE_LEADING_NUMBER_H_
