// The searches of the menu for scripts: the name search, the country search and the source
// extraction run through the program's own search code, with the screen kept out of sight and
// the answers to the search's questions typed from the command line. What they yield is what
// the output file would get.
#ifndef QUORBIX_QUORBIX_DB_SCRIPT_SEARCHES_H_
#define QUORBIX_QUORBIX_DB_SCRIPT_SEARCHES_H_

#include <string>
#include <vector>

#include "quorbix_db/tool_error.h"

namespace dbtools {

// An argument that cannot be a search request: the text says why.
struct RequestError : ToolError {
  using ToolError::ToolError;
};

// The result lines of one search, as the output file receives them: code page 437 text, each
// line ended with CR LF, no end mark.
struct SearchLines {
  std::string path;  // a temporary file holding them, removed with the object
  bool found = false;  // some entry was listed
  SearchLines() = default;
  SearchLines(SearchLines&& other) noexcept : path(std::move(other.path)), found(other.found) {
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
