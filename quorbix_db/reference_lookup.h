// The program's tables as a user names their rows on the command line: a country by its code
// or its name, a source by its code or the leading letters of its title.
#ifndef QUORBIX_QUORBIX_DB_REFERENCE_LOOKUP_H_
#define QUORBIX_QUORBIX_DB_REFERENCE_LOOKUP_H_

#include <string>
#include <string_view>
#include <vector>

namespace database {
class Tables;
}

namespace dbtools {

// One row of a table: a code and, in code page 437, the country's name or the source's title.
struct TableRow {
  std::string code;
  std::string text;
  bool operator==(const TableRow&) const = default;
};

// Every name of the country table by code, a code with several names once for each of them
// in table order ("SL Sri Lanka", "SL Ceylon").
std::vector<TableRow> CountryRows(const database::Tables& tables);
// Every source code with its title, AB to MG.
std::vector<TableRow> SourceRows(const database::Tables& tables);

// The countries a word (code page 437) names, case aside: the one whose code it is, the one
// whose whole name it is, or else each country whose name begins with it, once a code. Empty
// when it names none.
std::vector<TableRow> MatchCountries(const database::Tables& tables, std::string_view word);

// The sources a word (code page 437) names, case aside: the one whose code it is (two letters,
// AB to MG), the one whose whole title it is, or else each whose title begins with it (as the
// menu's source extraction offers them). Empty when it names none.
std::vector<TableRow> MatchSources(const database::Tables& tables, std::string_view word);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_REFERENCE_LOOKUP_H_
