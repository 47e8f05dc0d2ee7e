#include "quorbix_db/json_answers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

#include "base/cp437.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "quorbix_db/record_rules.h"
#include "searches/country_request.h"
#include "searches/found_entry.h"

namespace dbtools {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kGroupLength = 6;
constexpr int kCentury = 1900;

std::string Utf8(std::string_view cp437) { return base::Cp437ToUtf8(cp437); }

int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

struct Group {
  std::string_view code;
  int first = 0;  // the last two digits of the year
  int last = 0;
};

// The country groups of a countries field, as the data file's rules have them.
std::vector<Group> Groups(std::string_view countries) {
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
  const auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.code == code; });
  return it == groups.end() ? nullptr : &*it;
}

Json GroupJson(const database::Tables& tables, const Group& group) {
  return Json{{"code", std::string(group.code)},
              {"name", Utf8(tables.CountryNameLookup(std::string(group.code)))},
              {"first_year", kCentury + group.first},
              {"last_year", kCentury + group.last}};
}

Json CitationJson(const database::Tables& tables, const database::Citation& citation) {
  const int index = database::Tables::SourceIndex(std::string(citation.source_code()));
  return Json{{"source", std::string(citation.source_code())},
              {"title", index >= 1 && index <= database::kSourceCount
                            ? Utf8(tables.SourceTitle(index))
                            : std::string()},
              {"issue", Utf8(citation.issue())},
              {"pages", Utf8(citation.pages())}};
}

void AddCitations(const database::Tables& tables, std::string_view sources, Json* list) {
  for (const database::Citation& citation : ParseSources(sources).citations) {
    list->push_back(CitationJson(tables, citation));
  }
}

// What every search tells of an entry, after its "type": its names, countries and citations
// (of all its records), and the pages it counts.
Json EntryJson(const database::Tables& tables, const searches::FoundEntry& entry) {
  Json json = Json::object();
  json["type"] = "entry";
  if (entry.records.empty()) return json;
  const database::Record& first = entry.records.front();
  json["surname"] = Utf8(first.surname);
  json["next_name"] = Utf8(first.next_name);
  json["least_name"] = Utf8(first.least_name);
  Json countries = Json::array();
  for (const Group& group : Groups(first.countries)) countries.push_back(GroupJson(tables, group));
  json["countries"] = countries;
  Json citations = Json::array();
  for (const database::Record& record : entry.records) AddCitations(tables, record.sources, &citations);
  json["citations"] = citations;
  json["pages"] = entry.pages;
  return json;
}

void WriteLine(const Json& json, std::ostream& out) { out << json.dump() << '\n'; }

// The last line: "type" first, as on every line, then the totals.
void WriteTotals(const Json& totals, std::ostream& out) {
  WriteLine(Json{{"type", "totals"}, {"totals", totals}}, out);
}

long PagesOf(const SearchLines& lines) {
  long pages = 0;
  for (const searches::FoundEntry& entry : lines.entries) pages += entry.pages;
  return pages;
}

}  // namespace

void WriteNameAnswers(const database::Tables& tables, const SearchLines& lines,
                      std::ostream& out) {
  const auto name_json = [](const searches::RequestedName& name) {
    return Json{{"surname", Utf8(name.surname)},
                {"next_name", Utf8(name.next_name)},
                {"least_name", Utf8(name.least_name)}};
  };
  std::vector<bool> found(lines.names.size() + 1, false);
  for (const searches::FoundEntry& entry : lines.entries) {
    Json json = EntryJson(tables, entry);
    if (entry.request >= 1 && entry.request <= static_cast<int>(lines.names.size())) {
      json["request"] = name_json(lines.names[entry.request - 1]);
      found[entry.request] = true;
    }
    WriteLine(json, out);
  }
  Json not_found = Json::array();
  for (std::size_t i = 0; i < lines.names.size(); ++i) {
    if (!found[i + 1]) not_found.push_back(name_json(lines.names[i]));
  }
  WriteTotals(Json{{"entries", lines.entries.size()},
                   {"pages", PagesOf(lines)},
                   {"not_found", not_found}},
              out);
}

void WriteCountryAnswers(const database::Tables& tables, const SearchLines& lines,
                         const std::vector<AskedCountry>& asked, std::ostream& out) {
  const std::string first_code = asked.empty() ? std::string() : asked.front().code;
  const auto year = [](const std::string& two_digits) {
    return two_digits.empty() ? Json(nullptr) : Json(kCentury + TwoDigits(two_digits));
  };
  for (const searches::FoundEntry& entry : lines.entries) {
    Json json = EntryJson(tables, entry);
    const std::vector<Group> groups =
        entry.records.empty() ? std::vector<Group>{} : Groups(entry.records.front().countries);
    if (entry.request >= 1 && entry.request <= static_cast<int>(asked.size())) {
      const AskedCountry& request = asked[entry.request - 1];
      json["request"] = Json{{"code", request.code},
                             {"name", Utf8(tables.CountryNameLookup(request.code))},
                             {"first_year", year(request.from)},
                             {"last_year", year(request.to)}};
      if (const Group* group = GroupOf(groups, request.code)) {
        json["matched_country"] = GroupJson(tables, *group);
      }
    }
    Json years = Json::array();
    if (const Group* group = GroupOf(groups, first_code)) {
      for (int y = searches::kFirstSlotYear; y < searches::kFirstSlotYear + searches::kYearSlots;
           ++y) {
        if (group->first <= y && y <= group->last) years.push_back(kCentury + y);
      }
    }
    json["entry_years"] = years;
    WriteLine(json, out);
  }
  Json totals{{"entries", lines.entries.size()}, {"pages", PagesOf(lines)}};
  if (lines.country_totals) {
    const searches::CountryTotals& counted = *lines.country_totals;
    totals["pages"] = counted.grand_total;
    totals["first_country"] = Json{{"code", first_code},
                                   {"name", Utf8(tables.CountryNameLookup(first_code))}};
    totals["records_counted"] = counted.entry_count;
    Json year_counts = Json::object();
    for (int j = 0; j < searches::kYearSlots; ++j) {
      year_counts[std::to_string(kCentury + searches::kFirstSlotYear + j)] = counted.slots[j];
    }
    totals["entry_years"] = year_counts;
  }
  WriteTotals(totals, out);
}

void WriteSourceAnswers(const database::Tables& tables, const SearchLines& lines,
                        std::ostream& out) {
  for (const searches::FoundEntry& entry : lines.entries) {
    Json json = EntryJson(tables, entry);
    Json matched = Json::array();
    for (const std::vector<std::string>& chosen : entry.citations) {
      for (const std::string& text : chosen) AddCitations(tables, text, &matched);
    }
    json["matched_citations"] = matched;
    json.erase("pages");  // the extraction counts no pages
    WriteLine(json, out);
  }
  WriteTotals(Json{{"entries", lines.entries.size()}}, out);
}

}  // namespace dbtools
