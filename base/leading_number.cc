/*
 * Builds a number digit by digit in one pass over the text.
 */
#include "base/leading_number.h"

namespace base {

long LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Returns at the first excess, so any further digits stay unread.
    if (value > kLargestLeadingNumber) return kLargestLeadingNumber;
  }
  return value;
}

}  // namespace base
