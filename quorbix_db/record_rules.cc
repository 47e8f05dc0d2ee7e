#include "quorbix_db/record_rules.h"

#include <algorithm>
#include <vector>

#include "database/record_grammar.h"
#include "database/tables.h"

namespace dbtools {
namespace {

using database::kGroupLength;
constexpr int kLetters = 26;

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool HasSmallLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Page items separated by single blanks: one page, or first page, "-", last page.
void CheckPages(std::string_view pages, int number, std::vector<std::string>* breaches) {
  const auto where = [number] { return "citation " + std::to_string(number); };
  if (pages.empty()) return;
  std::size_t from = 0;
  for (;;) {
    const std::size_t blank = pages.find(' ', from);
    const std::string_view item =
        pages.substr(from, blank == std::string_view::npos ? std::string_view::npos : blank - from);
    if (item.empty()) {
      breaches->push_back(where() + ": page items are separated by single blanks");
      return;
    }
    const std::size_t dash = item.find('-');
    if (dash != std::string_view::npos &&
        (dash == 0 || dash + 1 == item.size() || item.find('-', dash + 1) != std::string_view::npos)) {
      breaches->push_back(where() + ": page range " + Quoted(item) +
                          " is not first page, \"-\", last page");
    }
    if (blank == std::string_view::npos) return;
    from = blank + 1;
  }
}

}  // namespace

void CheckName(std::string_view field, std::string_view name, std::vector<std::string>* breaches) {
  if (HasSmallLetter(name)) breaches->push_back(std::string(field) + " not in capitals");
}

CountryRules::CountryRules(const database::Tables& tables) : known_(kLetters * kLetters) {
  for (const auto& [name, code] : tables.countries()) {
    if (code.size() == 2 && IsCapital(code[0]) && IsCapital(code[1])) {
      known_[(code[0] - 'A') * kLetters + (code[1] - 'A')] = true;
    }
  }
}

void CountryRules::Check(std::string_view countries, std::vector<std::string>* breaches) const {
  if (countries.size() % kGroupLength != 0) {
    breaches->push_back("countries field is not whole groups of six characters");
  }
  for (std::size_t at = 0; at + kGroupLength <= countries.size(); at += kGroupLength) {
    const std::string_view group = countries.substr(at, kGroupLength);
    const auto breach = [&](const std::string& rule) {
      breaches->push_back("country group " + Quoted(group) + ": " + rule);
    };
    const std::string_view code = group.substr(0, 2);
    if (!IsCapital(code[0]) || !IsCapital(code[1])) {
      breach("country code is not two capitals");
    } else if (!known_[(code[0] - 'A') * kLetters + (code[1] - 'A')]) {
      breach("country code " + std::string(code) + " is not known");
    }
    const std::string_view first = group.substr(2, 2);
    const std::string_view last = group.substr(4, 2);
    if (!IsDigit(first[0]) || !IsDigit(first[1]) || !IsDigit(last[0]) || !IsDigit(last[1])) {
      breach("years are not two digits each");
    } else if (last < first) {
      breach("last year before first year");
    }
  }
}

ParsedSources ParseSources(std::string_view sources, bool allow_mark) {
  ParsedSources parsed;
  if (database::EndsWithContinuationMark(sources)) {
    parsed.continues = true;
    sources.remove_suffix(1);
    if (!allow_mark) parsed.breaches.push_back("sources end with the continuation mark \"*\"");
  }
  std::size_t at = 0;
  for (int number = 1; at < sources.size(); ++number) {
    const auto where = [number] { return "citation " + std::to_string(number); };
    const database::Citation citation = database::CitationAt(sources, at);
    const std::string_view text = citation.text();
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) {
      parsed.breaches.push_back(where() + ": no \"(\" before its pages");
      return parsed;
    }
    if (!citation.closed()) {
      parsed.breaches.push_back(where() + ": no \")\" after its pages");
      return parsed;
    }
    if (text.find('(', open + 1) != std::string_view::npos) {
      parsed.breaches.push_back(where() + ": a second \"(\" before its \")\"");
      return parsed;
    }
    const std::string_view code = citation.source_code();
    if (code.size() < 2 || !IsCapital(code[0]) || !IsCapital(code[1])) {
      parsed.breaches.push_back(where() + ": source code " + Quoted(code) +
                                " is not two capitals");
    } else {
      const int index = database::Tables::SourceIndex(code);
      if (index < 1 || index > database::kSourceCount) {
        parsed.breaches.push_back(where() + ": source code " + std::string(code) +
                                  " outside AB to MG");
      }
    }
    if (HasSmallLetter(citation.issue())) {
      parsed.breaches.push_back(where() + ": issue text " + Quoted(citation.issue()) +
                                " not in capitals");
    }
    CheckPages(citation.pages(), number, &parsed.breaches);
    parsed.citations.push_back(citation);
    at = citation.end;
  }
  return parsed;
}

void CheckLength(std::string_view field, std::string_view value,
                 std::vector<std::string>* breaches) {
  if (value.size() > kLongestField) {
    breaches->push_back(std::string(field) + " longer than " + std::to_string(kLongestField) +
                        " characters (" + std::to_string(value.size()) + ")");
  }
}

}  // namespace dbtools
