// The command line's words as the requests of the searches: the one place where the tool turns
// what a user typed into a searches::NameList, CountryRequest or SourceRequest, naming countries
// and sources through the reference lookup (quorbix_db/reference_lookup.h).
#ifndef QUORBIX_QUORBIX_DB_REQUEST_WORDS_H_
#define QUORBIX_QUORBIX_DB_REQUEST_WORDS_H_

#include <string>
#include <vector>

#include "quorbix_db/tool_error.h"
#include "searches/country_request.h"
#include "searches/name_list.h"
#include "searches/source_extraction.h"

namespace database {
class Tables;
}

namespace dbtools {

// A word that cannot be a search request: the text says why.
struct RequestError : ToolError {
  using ToolError::ToolError;
};

// One name as SURNAME[,NEXT[,LEAST]] (UTF-8; a part in double quotes may hold a comma; a final
// "?" asks for every surname beginning with the letters before it) as the name entry would hold
// it: in code page 437, in capitals.
searches::RequestedName RequestedNameOf(const std::string& word);

// At least one name and at most 99, each of whose surnames lies in a data file's range, in the
// order given (slot 1 first).
searches::NameList NameListOf(const database::Tables& tables,
                              const std::vector<std::string>& words);

// COUNTRY [FROM TO]... with each country named by its code or its name, whole or its leading
// letters (a word that names several is an error that lists them), and the years as two
// digits (45) or four from 1900 to 1999 (1945); at most 99 countries. Without years, all years.
searches::CountryRequest CountryRequestOf(const database::Tables& tables,
                                          const std::vector<std::string>& words);

// SOURCE [ISSUE]: a source named by its code or the leading letters of its title, and the
// issue of it to extract (every citation of it without one). REQUIRES: one or two words.
searches::SourceRequest SourceRequestOf(const database::Tables& tables,
                                        const std::vector<std::string>& words);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_REQUEST_WORDS_H_
