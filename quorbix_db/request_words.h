// The words of a search's command line as the search takes them: a country or a source named
// by its code, its name or the leading letters of it, the years as two digits or four.
#ifndef QUORBIX_QUORBIX_DB_REQUEST_WORDS_H_
#define QUORBIX_QUORBIX_DB_REQUEST_WORDS_H_

#include <string>
#include <vector>

#include "quorbix_db/json_answers.h"
#include "quorbix_db/reference_lookup.h"

namespace database {
class Tables;
}

namespace dbtools {

// COUNTRY [FROM TO]... with each country named by its code or its name, whole or its leading
// letters, and the years as two or four digits, as the words the country search takes: the
// table's name of each country, the years as two digits. Each country as asked goes to *asked.
// Throws RequestError for a word that names no country, or several, and for a year out of form.
std::vector<std::string> CountryWords(const database::Tables& tables,
                                      const std::vector<std::string>& words,
                                      std::vector<AskedCountry>* asked);

// The one source a word names by its code or the leading letters of its title; throws
// RequestError when it names none, or several (listed in the text).
TableRow SourceNamed(const database::Tables& tables, const std::string& word);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_REQUEST_WORDS_H_
