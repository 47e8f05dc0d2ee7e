#include "searches/citations.h"

namespace searches {

void CollectCitations(std::string_view key, std::string_view sources, std::string* text,
                      std::vector<std::string>* citations) {
  if (key.empty()) return;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = sources.find(key, from);
    if (at == std::string_view::npos) return;
    from = at + 1;
    if (at != 0 && sources[at - 1] != ')') continue;  // inside an issue text or a page list
    // The piece runs from after the two letters of the source code through the closing ")".
    const std::size_t begin = at + 2;
    std::size_t end = sources.find(')', at);
    end = end == std::string_view::npos ? sources.size() : end + 1;
    std::string_view piece = begin < end ? sources.substr(begin, end - begin) : std::string_view();
    if (piece.size() >= 2 && piece.substr(piece.size() - 2) == "()") piece.remove_suffix(2);
    text->append("  ");
    text->append(piece);
    if (citations != nullptr) citations->emplace_back(sources.substr(at, end - at));
  }
}

}  // namespace searches
