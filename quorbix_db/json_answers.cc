/*
 * Turns the calls a search makes about each entry into one line of JSON, written in pieces.
 * EntryBegins writes the names and countries and leaves the citations array open; EntryRecord adds
 * to it, ChosenCitation closes it and opens a second one, and EntryEnds closes what is open and
 * ends the line. The calls must come in that order, with Totals last. Commas between pieces depend
 * on first_citation_, which is shared by these calls, and members known early but written late
 * wait in tail_.
 */
#include "quorbix_db/json_answers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "quorbix_db/record_rules.h"

namespace dbtools {
namespace {

using Json = nlohmann::ordered_json;

// A two-letter code and two years of two digits each, as in "LA8689".
constexpr std::size_t kGroupLength = 6;
constexpr int kCentury = 1900;

// dump() throws on a string that is not valid UTF-8, so names, titles, issues and pages are
// converted before they become JSON.
std::string Utf8(std::string_view cp437) { return base::Cp437ToUtf8(cp437); }

// Needs at least two characters and takes them for digits without a check: "86" gives 8 * 10 + 6.
int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

// The code is a view into the countries field, so a group must not outlive the record it came
// from.
struct Group {
  std::string_view code;
  int first = 0;  // the last two digits of the year
  int last = 0;
};

// The country groups of a countries field, as the data file's rules have them.
std::vector<Group> Groups(std::string_view countries) {
  // A rest shorter than six characters makes no group: "LA8689FR" gives LA alone.
  std::vector<Group> groups;
  for (std::size_t at = 0; at + kGroupLength <= countries.size(); at += kGroupLength) {
    const std::string_view group = countries.substr(at, kGroupLength);
    groups.push_back({group.substr(0, 2), TwoDigits(group.substr(2, 2)),
                      TwoDigits(group.substr(4, 2))});
  }
  return groups;
}

// The first group with the code, as the country search takes it.
const Group* GroupOf(const std::vector<Group>& groups, std::string_view code) {
  // The pointer leads into the vector given, so it holds only while that vector lives unchanged.
  const auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.code == code; });
  return it == groups.end() ? nullptr : &*it;
}

// The ordered JSON type keeps keys as they are listed here, so their order is part of the output.
Json GroupJson(const database::Tables& tables, const Group& group) {
  return Json{{"code", std::string(group.code)},
              {"name", Utf8(tables.CountryNameLookup(std::string(group.code)))},
              {"first_year", kCentury + group.first},
              {"last_year", kCentury + group.last}};
}

Json CitationJson(const database::Tables& tables, const database::Citation& citation) {
  // A code outside the table keeps its place in the answer with an empty title, and SourceTitle is
  // not asked for it.
  const int index = database::Tables::SourceIndex(std::string(citation.source_code()));
  return Json{{"source", std::string(citation.source_code())},
              {"title", index >= 1 && index <= database::kSourceCount
                            ? Utf8(tables.SourceTitle(index))
                            : std::string()},
              {"issue", Utf8(citation.issue())},
              {"pages", Utf8(citation.pages())}};
}

// The citations of a sources field, each after a comma but the first of the list (*first).
void AddCitations(const database::Tables& tables, std::string_view sources, bool* first,
                  std::string* text) {
  for (const database::Citation& citation : ParseSources(sources).citations) {
    if (!*first) *text += ',';
    *first = false;
    *text += CitationJson(tables, citation).dump();
  }
}

// A member of an object after the first: ,"key":value.
void AddMember(std::string_view key, const Json& value, std::string* text) {
  *text += ',';
  *text += Json(key).dump();
  *text += ':';
  *text += value.dump();
}

// Used both for an entry's "request" and for "not_found", so a script can compare the two
// directly.
Json NameJson(const searches::RequestedName& name) {
  return Json{{"surname", Utf8(name.surname)},
              {"next_name", Utf8(name.next_name)},
              {"least_name", Utf8(name.least_name)}};
}

}  // namespace

JsonAnswers::JsonAnswers(std::ostream& out, const database::Tables& tables,
                         const searches::NameList& names)
    : JsonAnswers(out, tables, Kind::kNames, &names, nullptr) {}

JsonAnswers::JsonAnswers(std::ostream& out, const database::Tables& tables,
                         const searches::CountryRequest& countries)
    : JsonAnswers(out, tables, Kind::kCountries, nullptr, &countries) {}

JsonAnswers::JsonAnswers(std::ostream& out, const database::Tables& tables)
    : JsonAnswers(out, tables, Kind::kSources, nullptr, nullptr) {}

// Only the list that belongs to the kind is set and the other pointer is null, so the methods test
// kind_ before they use one.
JsonAnswers::JsonAnswers(std::ostream& out, const database::Tables& tables, Kind kind,
                         const searches::NameList* names,
                         const searches::CountryRequest* countries)
    : StreamSink(out), tables_(tables), kind_(kind), names_(names), countries_(countries) {}

// What every search tells of an entry comes first, after its "type": its names and countries
// (of its first record), then the citations of all its records (EntryRecord), then what ends
// it.
void JsonAnswers::EntryBegins(const database::Record& first, int request) {
  ++entries_;
  // Built by hand because the object has to stay open for the citations; dump() adds the quotes
  // and escapes to each value.
  std::string head = "{\"type\":\"entry\",\"surname\":" + Json(Utf8(first.surname)).dump() +
                     ",\"next_name\":" + Json(Utf8(first.next_name)).dump() +
                     ",\"least_name\":" + Json(Utf8(first.least_name)).dump() +
                     ",\"countries\":[";
  const std::vector<Group> groups = Groups(first.countries);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) head += ',';
    head += GroupJson(tables_, groups[i]).dump();
  }
  head += "],\"citations\":[";
  Write(head);
  first_citation_ = true;

  // Prepared now, while the first record and its groups are at hand, and written by EntryEnds.
  // Clearing it keeps the last entry's members out of this one.
  tail_.clear();
  if (kind_ == Kind::kNames) {
    // Slots count from 1; with a request outside them the entry is written without "request" and
    // marks no name as found.
    if (request >= 1 && request <= names_->count) {
      AddMember("request", NameJson(names_->slots[request]), &tail_);
      name_found_[request] = true;
    }
  } else if (kind_ == Kind::kCountries) {
    const std::vector<searches::CountryYears>& asked = countries_->countries;
    const auto year = [](std::string_view two_digits) {
      return two_digits.empty() ? Json(nullptr) : Json(kCentury + TwoDigits(two_digits));
    };
    if (request >= 1 && request <= static_cast<int>(asked.size())) {
      const searches::CountryYears& country = asked[request - 1];
      // Typed years "8689" give 1986 and 1989; "86" gives 1986 and null; nothing typed gives null
      // for both.
      const std::string_view typed = country.typed_years;
      AddMember("request",
                Json{{"code", country.code},
                     {"name", Utf8(tables_.CountryNameLookup(country.code))},
                     {"first_year", year(typed.substr(0, std::min<std::size_t>(2, typed.size())))},
                     {"last_year", year(typed.size() > 2 ? typed.substr(2) : "")}},
                &tail_);
      if (const Group* group = GroupOf(groups, country.code)) {
        AddMember("matched_country", GroupJson(tables_, *group), &tail_);
      }
    }
    // Taken from the first country asked even when the entry matched a later one, and an empty
    // array when the entry has no group of it. Years outside the slots are dropped: with slots
    // from 1930, a group of 25 to 35 gives 1930 to 1935.
    Json years = Json::array();
    if (const Group* group = GroupOf(groups, asked.empty() ? "" : asked.front().code)) {
      for (int y = searches::kFirstSlotYear; y < searches::kFirstSlotYear + searches::kYearSlots;
           ++y) {
        if (group->first <= y && y <= group->last) years.push_back(kCentury + y);
      }
    }
    AddMember("entry_years", years, &tail_);
  }
}

void JsonAnswers::EntryRecord(const database::Record& record) {
  std::string text;
  // The flag carries over from record to record, so the citations of all of them form one array.
  AddCitations(tables_, record.sources, &first_citation_, &text);
  Write(text);
}

// The source extraction's chosen citations close the list of all citations and open theirs.
void JsonAnswers::ChosenCitation(int, std::string_view citation) {
  std::string text;
  // Only the first chosen citation of an entry switches arrays, and the new array starts again
  // without a comma.
  if (!matched_open_) {
    text = "],\"matched_citations\":[";
    matched_open_ = true;
    first_citation_ = true;
  }
  AddCitations(tables_, citation, &first_citation_, &text);
  Write(text);
}

void JsonAnswers::EntryEnds(const searches::EntryEnd& end) {
  std::string text;
  if (kind_ == Kind::kSources) {
    // The extraction counts no pages.
    if (!matched_open_) text = "],\"matched_citations\":[";
    text += ']';
  } else {
    text = "]";
    // This sum serves the totals of the name search; the country search takes its own grand total.
    pages_ += end.pages;
    AddMember("pages", end.pages, &text);
  }
  matched_open_ = false;
  // Each member in tail_ brings its own leading comma, so an empty tail_ still leaves a valid
  // object.
  text += tail_;
  text += "}\n";
  Write(text);
}

void JsonAnswers::Totals(const searches::SearchTotals& totals) {
  Json counts{{"entries", entries_}};
  if (kind_ == Kind::kNames) {
    Json not_found = Json::array();
    for (int slot = 1; slot <= names_->count; ++slot) {
      if (!name_found_[slot]) not_found.push_back(NameJson(names_->slots[slot]));
    }
    counts["pages"] = pages_;
    // Without country totals a country search reports its entries alone, as the source extraction
    // does.
    counts["not_found"] = not_found;
  } else if (kind_ == Kind::kCountries && totals.country != nullptr) {
    const searches::CountryTotals& counted = *totals.country;
    const std::string first_code =
        countries_->countries.empty() ? std::string() : countries_->countries.front().code;
    counts["pages"] = counted.grand_total;
    counts["first_country"] = Json{{"code", first_code},
                                   {"name", Utf8(tables_.CountryNameLookup(first_code))}};
    counts["records_counted"] = counted.entry_count;
    Json year_counts = Json::object();
    for (int j = 0; j < searches::kYearSlots; ++j) {
      // Slot 0 is the first slot year, and the keys come out in rising order.
      year_counts[std::to_string(kCentury + searches::kFirstSlotYear + j)] = counted.slots[j];
    }
    counts["entry_years"] = year_counts;
  }
  // The last line: "type" first, as on every line, then the totals.
  Write(Json{{"type", "totals"}, {"totals", counts}}.dump() + "\n");
}

}  // namespace dbtools
