// The searches of the menu for scripts: the name search, the country search and the source
// extraction, each the program's own search proper over the database directory, called with a
// request made from the command line (quorbix_db/request_words.h) and a sink that writes the
// answers to standard output as they arrive: text, code page 437 text or JSON Lines. Nothing
// waits for a key and nothing is kept but what the sink is writing.
#ifndef QUORBIX_QUORBIX_DB_SCRIPT_SEARCHES_H_
#define QUORBIX_QUORBIX_DB_SCRIPT_SEARCHES_H_

#include <ostream>
#include <string>

#include "searches/country_request.h"
#include "searches/name_list.h"
#include "searches/source_extraction.h"

namespace database {
class Tables;
}

namespace dbtools {

// How the answers are written: the lines of the output file in UTF-8 with LF, the same lines
// as the file holds them (code page 437, CR LF), JSON Lines (quorbix_db/json_answers.h) or
// GEDCOM (quorbix_db/gedcom_answers.h).
enum class AnswerForm { kText, kCp437, kJson, kGedcom };

// Each returns whether any entry was found (the country search its counts: entries found when
// entries > 0). A database that cannot be read throws the platform::Failure of the program's
// readers, after the answers found before it.
bool FindNames(const std::string& dir, const database::Tables& tables, searches::NameList names,
               AnswerForm form, std::ostream& out);
searches::CountryTotals FindCountries(const std::string& dir, const database::Tables& tables,
                                      const searches::CountryRequest& request, AnswerForm form,
                                      std::ostream& out);
bool ExtractSource(const std::string& dir, const database::Tables& tables,
                   const searches::SourceRequest& request, AnswerForm form, std::ostream& out);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_SCRIPT_SEARCHES_H_
