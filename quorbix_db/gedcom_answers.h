// The answers of a search as GEDCOM (quorbix_db/gedcom_writer.h), written as they arrive: each
// entry found as a person, once however many of the names asked for find it, with the
// identifier export gives it; after the last, the sources cited and the trailer. What it keeps
// is small: the sources cited and, for the name search, which entries it has written.
#ifndef QUORBIX_QUORBIX_DB_GEDCOM_ANSWERS_H_
#define QUORBIX_QUORBIX_DB_GEDCOM_ANSWERS_H_

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "quorbix_db/entry_ordinals.h"
#include "quorbix_db/gedcom_writer.h"
#include "quorbix_db/stream_sink.h"

namespace database {
class Tables;
}

namespace dbtools {

class GedcomAnswers : public StreamSink {
 public:
  // out and tables must outlive the sink; dir is the database the search reads.
  GedcomAnswers(std::ostream& out, const database::Tables& tables, const std::string& dir);

  void FileStarted(const searches::ScannedFile& file) override;
  void Line(std::string_view) override {}
  void EntryBegins(const database::Record& first, int request) override;
  void EntryRecord(const database::Record& record) override;
  void EntryLine(std::string_view) override {}
  void EntryLinePiece(std::string_view) override {}
  void ChosenCitation(int, std::string_view) override {}
  void EntryEnds(const searches::EntryEnd&) override { writing_ = false; }
  void Totals(const searches::SearchTotals&) override { gedcom_.Finish(); }

 private:
  const database::Tables& tables_;
  GedcomWriter gedcom_;
  EntryOrdinals ordinals_;
  // The data file being read, as the scans tell it; the name search tells none, and an entry
  // it finds is in the file whose range holds its surname.
  int file_ = -1;
  int last_request_ = -1;     // what the entry found last was found for
  // The name search's entries written: file index, ordinal.
  std::set<std::pair<int, long>> written_;
  bool writing_ = false;      // the entry being told is being written
};

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_GEDCOM_ANSWERS_H_
