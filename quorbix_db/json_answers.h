// The answers of the searches for scripts as JSON Lines, written as they arrive: one object on a
// line for each entry found, in the order listed, then one object with the totals; "type" is
// the first key of each, "entry" or "totals". Text in UTF-8. An entry is written piece by piece as the search tells it (its names and countries,
// then the citations of each record, then what ends it), so no entry is ever held whole.
//
//   {"type":"entry","surname":"VARLOW","next_name":"TAVIN","least_name":"",
//    "countries":[{"code":"LA","name":"Laos","first_year":1986,"last_year":1989}],
//    "citations":[{"source":"AB","title":"...","issue":"","pages":"207-15"}],"pages":9,
//    "request":{...}}
//   {"type":"totals","totals":{"entries":1,"pages":9,"not_found":[]}}
#ifndef QUORBIX_QUORBIX_DB_JSON_ANSWERS_H_
#define QUORBIX_QUORBIX_DB_JSON_ANSWERS_H_

#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "quorbix_db/stream_sink.h"
#include "searches/country_request.h"
#include "searches/name_list.h"

namespace database {
class Tables;
}

namespace dbtools {

class JsonAnswers : public StreamSink {
 public:
  // The name search: each entry with the name it was found for ("request"); the totals count
  // the entries and their pages and list the names nothing was found for. names is the list
  // the search sorts and searches; it must outlive the sink, as must tables and out.
  JsonAnswers(std::ostream& out, const database::Tables& tables,
              const searches::NameList& names);
  // The country search for the countries asked, in the order asked: each entry with the first
  // request its years matched ("request": code, name and years, null for all years), its group
  // of that country ("matched_country") and "entry_years", the years of the first requested
  // country it counted in the distribution (1930 to 1989); the totals add the first country,
  // the records counted for it and the count of each year.
  JsonAnswers(std::ostream& out, const database::Tables& tables,
              const searches::CountryRequest& countries);
  // The source extraction: each entry with "matched_citations", those of the chosen source
  // (and issue) as the extraction lists them, and no pages; the totals count the entries.
  JsonAnswers(std::ostream& out, const database::Tables& tables);

  void Line(std::string_view) override {}
  void EntryBegins(const database::Record& first, int request) override;
  void EntryRecord(const database::Record& record) override;
  void EntryLine(std::string_view) override {}
  void EntryLinePiece(std::string_view) override {}
  void ChosenCitation(int source, std::string_view citation) override;
  void EntryEnds(const searches::EntryEnd& end) override;
  void Totals(const searches::SearchTotals& totals) override;

 private:
  enum class Kind { kNames, kCountries, kSources };
  JsonAnswers(std::ostream& out, const database::Tables& tables, Kind kind,
              const searches::NameList* names, const searches::CountryRequest* countries);
  void Write(std::string_view text) {
    out().write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  const database::Tables& tables_;
  Kind kind_;
  const searches::NameList* names_;
  const searches::CountryRequest* countries_;
  std::array<bool, searches::kMaxNames + 1> name_found_{};  // by slot
  long entries_ = 0;
  long pages_ = 0;
  bool first_citation_ = true;  // no citation of the list being written yet
  bool matched_open_ = false;   // the list of the chosen citations is being written
  std::string tail_;            // what the entry's object ends with, known from its first record
};

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_JSON_ANSWERS_H_
