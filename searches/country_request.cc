/*
 * Turns a country code and its typed years into the stored range that records are compared with.
 */
#include "searches/country_request.h"

#include <utility>

#include "base/leading_number.h"

namespace searches {

CountryYears RequestedCountry(std::string code, std::string_view beginning,
                              std::string_view ending) {
  CountryYears country;
  country.code = std::move(code);
  // The defaults 0 and 99 stay, and ending is not looked at.
  if (beginning.empty()) return country;
  country.beginning_year = static_cast<int>(base::LeadingNumber(beginning));
  country.ending_year = static_cast<int>(base::LeadingNumber(ending));
  country.typed_years.assign(beginning);
  country.typed_years.append(ending);
  return country;
}

}  // namespace searches
