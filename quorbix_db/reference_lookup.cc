#include "quorbix_db/reference_lookup.h"

#include <algorithm>

#include "database/tables.h"
#include "base/text.h"

namespace dbtools {
namespace {

bool IsTwoLetters(std::string_view word) {
  return word.size() == 2 && std::all_of(word.begin(), word.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
}

// Rows whose text is the word (case aside) or, when none is, rows whose text begins with it.
std::vector<TableRow> ByText(const std::vector<TableRow>& rows, std::string_view word) {
  const std::string wanted = base::ToCapitals(word);
  std::vector<TableRow> whole;
  std::vector<TableRow> leading;
  for (const TableRow& row : rows) {
    const std::string text = base::ToCapitals(row.text);
    if (text == wanted) whole.push_back(row);
    if (text.starts_with(wanted)) leading.push_back(row);
  }
  return whole.empty() ? leading : whole;
}

}  // namespace

std::vector<TableRow> CountryRows(const database::Tables& tables) {
  std::vector<TableRow> rows;
  for (const auto& [name, code] : tables.countries()) rows.push_back({code, name});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TableRow& a, const TableRow& b) { return a.code < b.code; });
  return rows;
}

std::vector<TableRow> SourceRows(const database::Tables& tables) {
  std::vector<TableRow> rows;
  for (int i = 1; i <= database::kSourceCount; ++i) {
    rows.push_back({database::Tables::SourceCode(i), tables.SourceTitle(i)});
  }
  return rows;
}

std::vector<TableRow> MatchCountries(const database::Tables& tables, std::string_view word) {
  if (word.empty()) return {};
  const std::vector<TableRow> rows = CountryRows(tables);
  if (IsTwoLetters(word)) {
    const std::string code = base::ToCapitals(word);
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const TableRow& row) { return row.code == code; });
    if (it != rows.end()) return {{code, tables.CountryNameLookup(code)}};
  }
  std::vector<TableRow> matches;
  for (const TableRow& row : ByText(rows, word)) {
    const bool seen = std::any_of(matches.begin(), matches.end(),
                                  [&](const TableRow& m) { return m.code == row.code; });
    if (!seen) matches.push_back(row);
  }
  return matches;
}

std::vector<TableRow> MatchSources(const database::Tables& tables, std::string_view word) {
  if (word.empty()) return {};
  if (IsTwoLetters(word)) {
    const std::string code = base::ToCapitals(word);
    const int index = database::Tables::SourceIndex(code);
    if (index >= 1 && index <= database::kSourceCount) return {{code, tables.SourceTitle(index)}};
  }
  return ByText(SourceRows(tables), word);
}

}  // namespace dbtools
