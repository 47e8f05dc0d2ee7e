// The answers of the searches for scripts as JSON Lines: one object on a line for each entry
// found, in the order listed, then one object with the totals; "type" is the first key of
// each, "entry" or "totals". Text in UTF-8.
//
//   {"type":"entry","surname":"VARLOW","next_name":"TAVIN","least_name":"","request":1,
//    "countries":[{"code":"LA","name":"Laos","first_year":1986,"last_year":1989}],
//    "citations":[{"source":"AB","title":"...","issue":"","pages":"207-15"}],"pages":9}
//   {"type":"totals","totals":{"entries":1,"pages":9}}
#ifndef QUORBIX_QUORBIX_DB_JSON_ANSWERS_H_
#define QUORBIX_QUORBIX_DB_JSON_ANSWERS_H_

#include <ostream>
#include <string>
#include <vector>

#include "quorbix_db/script_searches.h"

namespace database {
class Tables;
}

namespace dbtools {

// One country of a country search as it was asked for: its code, and its years as two digits
// each (both empty for all years).
struct AskedCountry {
  std::string code;
  std::string from;
  std::string to;
};

// The name search: each entry with the name it was found for ("request"); the totals count the
// entries and their pages and list the names nothing was found for.
void WriteNameAnswers(const database::Tables& tables, const SearchLines& lines,
                      std::ostream& out);

// The country search for the countries asked, in the order asked: each entry with the first
// request its years matched ("request": code, name and years, null for all years), its group of
// that country ("matched_country") and "entry_years", the years of the first requested country
// it counted in the distribution (1930 to 1989); the totals add the first country, the records
// counted for it and the count of each year.
void WriteCountryAnswers(const database::Tables& tables, const SearchLines& lines,
                         const std::vector<AskedCountry>& asked, std::ostream& out);

// The source extraction: each entry with "matched_citations", those of the chosen source (and
// issue) as the extraction lists them; the totals count the entries.
void WriteSourceAnswers(const database::Tables& tables, const SearchLines& lines,
                        std::ostream& out);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_JSON_ANSWERS_H_
