#include "searches/citations.h"

#include "database/record_grammar.h"

namespace searches {

void CollectCitations(std::string_view key, std::string_view sources, std::string* text,
                      std::vector<std::string>* citations) {
  if (key.empty()) return;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = sources.find(key, from);
    if (at == std::string_view::npos) return;
    from = at + 1;
    // Elsewhere the key lies inside an issue text or a page list.
    if (!database::BeginsCitation(sources, at)) continue;
    // The piece runs from after the two letters of the source code through the closing ")".
    const database::Citation citation = database::CitationAt(sources, at);
    std::string_view piece = citation.body();
    if (piece.size() >= 2 && piece.substr(piece.size() - 2) == "()") piece.remove_suffix(2);
    text->append("  ");
    text->append(piece);
    if (citations != nullptr) citations->emplace_back(citation.text());
  }
}

}  // namespace searches
