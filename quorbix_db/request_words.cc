#include "quorbix_db/request_words.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/cp437.h"
#include "base/text.h"
#include "database/tables.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/reference_lookup.h"
#include "screen/console.h"

namespace dbtools {
namespace {

// A word of the command line (UTF-8) as the code page 437 bytes the keyboard would have typed,
// where it names a row of a table.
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

// A word of the command line as the code page 437 bytes the keyboard would have typed, where
// it is typed at a prompt (a name, an issue).
std::string KeyboardText(const std::string& utf8) {
  std::string bytes;
  std::size_t position = 0;
  char32_t code_point = 0;
  if (!FieldBytesFromUtf8(utf8, &bytes, &position, &code_point)) {
    throw RequestError("\"" + utf8 + "\": character " + std::to_string(position) +
                       " has no code page 437 character the keyboard could type");
  }
  return bytes;
}

// An answer as a prompt takes it when typed: blanks and tabs before it and blanks after it
// are dropped; one holding a comma is taken whole, as if typed in double quotes.
std::string Answer(const std::string& text) {
  if (text.find(',') != std::string::npos) return text;
  std::vector<std::string> items;
  screen::SplitItems(text, &items);
  return items.empty() ? "" : items[0];
}

// What a word on the command line can name in one of the program's tables.
struct TableKind {
  std::string_view one;   // "country"
  std::string_view many;  // "countries", also the command that lists them
  std::string_view text;  // "name"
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

searches::RequestedName RequestedNameOf(const std::string& word) {
  std::vector<std::string> parts;
  if (!screen::SplitItems(KeyboardText(word), &parts) || parts.size() > 3) {
    throw RequestError("\"" + word + "\": not SURNAME[,NEXT[,LEAST]]");
  }
  parts.resize(3);
  const std::string& surname = parts[0];
  // As at the name entry, where a shorter surname ends the list and "-1" takes back the name
  // before.
  if (searches::EndsNameList(surname) || surname == "-1") {
    throw RequestError("\"" + word + "\": a surname has two characters or more, a prefix "
                       "three before its \"?\"");
  }
  return {searches::RequestedSurname(surname), base::ToFullCapitals(parts[1]),
          base::ToFullCapitals(parts[2])};
}

searches::NameList NameListOf(const database::Tables& tables,
                              const std::vector<std::string>& words) {
  if (words.empty()) throw RequestError("no name to search for");
  if (static_cast<int>(words.size()) > searches::kMaxNames) {
    throw RequestError("more than " + std::to_string(searches::kMaxNames) + " names");
  }
  searches::NameList list;
  for (const std::string& word : words) {
    searches::RequestedName& slot = list.slots[++list.count];
    slot = RequestedNameOf(word);
    if (!tables.FileLookup(slot.surname)) {
      throw RequestError("\"" + word + "\": the surname sorts before " + tables.FileCode(0) +
                         ", the first file code");
    }
  }
  return list;
}

searches::CountryRequest CountryRequestOf(const database::Tables& tables,
                                          const std::vector<std::string>& words) {
  searches::CountryRequest request;
  for (std::size_t i = 0; i < words.size();) {
    const std::string& word = words[i++];
    if (IsNumber(word)) {
      throw RequestError("\"" + word + "\": a year without its country before it");
    }
    const TableRow country = OneRow(MatchCountries(tables, TypedText(word)), word, kCountryKind);
    if (i < words.size() && IsNumber(words[i])) {
      if (i + 1 >= words.size() || !IsNumber(words[i + 1])) {
        throw RequestError("\"" + word + "\": FROM without TO (a year as two digits, 45, or "
                           "four from 1900 to 1999, 1945)");
      }
      // A reversed range is a request of its own, as at the menu: the entries recorded over
      // the whole of it.
      const std::string from = TwoDigitYear(words[i]);
      const std::string to = TwoDigitYear(words[i + 1]);
      request.countries.push_back(searches::RequestedCountry(country.code, from, to));
      i += 2;
    } else {
      request.countries.push_back(searches::RequestedCountry(country.code, "", ""));
    }
  }
  if (request.countries.empty()) throw RequestError("no country to search for");
  if (static_cast<int>(request.countries.size()) > searches::kMaxRequests) {
    throw RequestError("more than " + std::to_string(searches::kMaxRequests) + " countries");
  }
  return request;
}

searches::SourceRequest SourceRequestOf(const database::Tables& tables,
                                        const std::vector<std::string>& words) {
  const TableRow source = OneRow(MatchSources(tables, TypedText(words[0])), words[0], kSourceKind);
  const int index = database::Tables::SourceIndex(source.code);
  if (tables.SourceTitle(index).empty()) {
    throw RequestError("the program was built without the source titles");
  }
  const std::string issue = words.size() > 1 ? words[1] : "";
  return {searches::ChooseSource(tables, index, base::ToCapitals(Answer(KeyboardText(issue)))),
          std::nullopt};
}

}  // namespace dbtools
