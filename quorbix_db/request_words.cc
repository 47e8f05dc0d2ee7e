#include "quorbix_db/request_words.h"

#include <algorithm>
#include <string_view>

#include "base/cp437.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/script_searches.h"

namespace dbtools {
namespace {

// A word of the command line (UTF-8) as the code page 437 bytes the keyboard would have typed.
std::string TypedText(const std::string& utf8) {
  std::string bytes;
  std::size_t position = 0;
  char32_t code_point = 0;
  if (!FieldBytesFromUtf8(utf8, &bytes, &position, &code_point)) {
    throw RequestError("\"" + utf8 + "\": character " + std::to_string(position) + ", " +
                       CodePointName(code_point) + ", has no code page 437 character");
  }
  return bytes;
}

// What a word on the command line can name in one of the program's tables.
struct TableKind {
  std::string_view one;       // "country"
  std::string_view many;      // "countries", also the command that lists them
  std::string_view text;      // "name"
};
constexpr TableKind kCountryKind{"country", "countries", "name"};
constexpr TableKind kSourceKind{"source", "sources", "title"};

// The one row a word names. None, or several (each listed), is a request error.
TableRow OneRow(const std::vector<TableRow>& matches, const std::string& word,
                const TableKind& kind) {
  if (matches.size() == 1) return matches[0];
  if (matches.empty()) {
    throw RequestError("\"" + word + "\": no " + std::string(kind.one) + " has this code or " +
                       std::string(kind.text) + " (quorbix-db " + std::string(kind.many) +
                       " lists them)");
  }
  std::string text = "\"" + word + "\" names " + std::to_string(matches.size()) + " " +
                     std::string(kind.many) + "; give one of their codes or more of the " +
                     std::string(kind.text) + ":";
  for (const TableRow& row : matches) {
    text += "\n  " + row.code + "\t" + base::Cp437ToUtf8(row.text);
  }
  throw RequestError(text);
}

bool IsNumber(const std::string& word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A year of the command line as the two digits the country search takes: "45", or "1945".
std::string TwoDigitYear(const std::string& word) {
  if (IsNumber(word) && word.size() == 2) return word;
  if (IsNumber(word) && word.size() == 4 && word.starts_with("19")) return word.substr(2);
  throw RequestError("\"" + word + "\": a year is two digits (45) or four from 1900 to 1999 "
                     "(1945)");
}

}  // namespace

std::vector<std::string> CountryWords(const database::Tables& tables,
                                      const std::vector<std::string>& words,
                                      std::vector<AskedCountry>* asked) {
  std::vector<std::string> request;
  for (std::size_t i = 0; i < words.size();) {
    const std::string& word = words[i++];
    if (IsNumber(word)) {
      throw RequestError("\"" + word + "\": a year without its country before it");
    }
    const TableRow country = OneRow(MatchCountries(tables, TypedText(word)), word, kCountryKind);
    request.push_back(base::Cp437ToUtf8(country.text));
    asked->push_back({country.code, "", ""});
    if (i < words.size() && IsNumber(words[i])) {
      if (i + 1 >= words.size() || !IsNumber(words[i + 1])) {
        throw RequestError("\"" + word + "\": FROM without TO (a year as two digits, 45, or "
                           "four from 1900 to 1999, 1945)");
      }
      // A reversed range is a request of its own, as at the menu: the entries recorded over
      // the whole of it.
      asked->back().from = TwoDigitYear(words[i]);
      asked->back().to = TwoDigitYear(words[i + 1]);
      request.push_back(asked->back().from);
      request.push_back(asked->back().to);
      i += 2;
    }
  }
  return request;
}

TableRow SourceNamed(const database::Tables& tables, const std::string& word) {
  return OneRow(MatchSources(tables, TypedText(word)), word, kSourceKind);
}

}  // namespace dbtools
