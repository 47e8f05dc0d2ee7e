// The searches of the menu for scripts: the name search, the country search and the source
// extraction, each the program's own search proper called with a request made from the command
// line, the screen kept out of sight. What they yield is what the output file would get.
#ifndef QUORBIX_QUORBIX_DB_SCRIPT_SEARCHES_H_
#define QUORBIX_QUORBIX_DB_SCRIPT_SEARCHES_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorbix_db/tool_error.h"
#include "searches/country_request.h"
#include "searches/found_entry.h"
#include "searches/name_list.h"

namespace dbtools {

// An argument that cannot be a search request: the text says why.
struct RequestError : ToolError {
  using ToolError::ToolError;
};

// What one search found: the result lines as the output file receives them (code page 437
// text, each line ended with CR LF, no end mark), and the same entries as values.
struct SearchLines {
  std::string path;  // a temporary file holding the lines, removed with the object
  bool found = false;  // some entry was listed
  std::vector<searches::FoundEntry> entries;  // in the order listed
  std::optional<searches::CountryTotals> country_totals;  // the country search's counts
  // The name search's names in the order searched, slot 1 first: what entries[i].request
  // counts from.
  std::vector<searches::RequestedName> names;
  SearchLines() = default;
  SearchLines(SearchLines&& other) noexcept
      : path(std::move(other.path)),
        found(other.found),
        entries(std::move(other.entries)),
        country_totals(std::move(other.country_totals)),
        names(std::move(other.names)) {
    other.path.clear();
  }
  SearchLines(const SearchLines&) = delete;
  SearchLines& operator=(const SearchLines&) = delete;
  ~SearchLines();
};

// Names as SURNAME[,NEXT[,LEAST]] (UTF-8; a part in double quotes may hold a comma; a final
// "?" asks for every surname beginning with the letters before it), at most 99.
SearchLines FindNames(const std::string& dir, const std::vector<std::string>& names);

// Countries as NAME [FROM TO]... (the years as two digits each; without them, all years), at
// most 99.
SearchLines FindCountries(const std::string& dir, const std::vector<std::string>& requests);

// Every entry citing the source code (AB to MG), or only one issue of it.
SearchLines ExtractSource(const std::string& dir, const std::string& code,
                          const std::string& issue);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_SCRIPT_SEARCHES_H_
