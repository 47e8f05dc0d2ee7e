// The rules a record of a data file keeps, as the program's readers rely on them: names in
// capitals, country groups of a known code and two two-digit years, citations of a source code
// AB to MG, an issue text, and a parenthesised list of page items. Each rule that a field
// breaks gives one text that names it; an empty list means the field keeps every rule. The
// database check and the database build both judge fields by these rules.
#ifndef QUORBIX_QUORBIX_DB_RECORD_GRAMMAR_H_
#define QUORBIX_QUORBIX_DB_RECORD_GRAMMAR_H_

#include <string>
#include <string_view>
#include <vector>

#include "database/record_grammar.h"

namespace database {
class Tables;
}

namespace dbtools {

// The longest field the PC's string reader took.
constexpr std::size_t kLongestField = 255;
using database::kContinuationMark;

struct ParsedSources {
  // Those read before a break in the structure, if any: each with its "(" and its ")".
  std::vector<database::Citation> citations;
  bool continues = false;           // the field ends with the continuation mark
  std::vector<std::string> breaches;
};

// field names a name in the texts ("surname", "next name", "least name").
void CheckName(std::string_view field, std::string_view name, std::vector<std::string>* breaches);

// The countries field: whole groups of six, each a code of the country table, a first and a
// last year of two digits, the last not before the first.
class CountryRules {
 public:
  explicit CountryRules(const database::Tables& tables);
  void Check(std::string_view countries, std::vector<std::string>* breaches) const;

 private:
  std::vector<bool> known_;  // by (first letter - 'A') * 26 + (second letter - 'A')
};

// The sources field: citations one after another, then nothing or the continuation mark.
// With allow_mark false a final "*" is a breach as well.
ParsedSources ParseSources(std::string_view sources, bool allow_mark = true);

// A field longer than what the PC's string reader took.
void CheckLength(std::string_view field, std::string_view value,
                 std::vector<std::string>* breaches);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_RECORD_GRAMMAR_H_
