#include "quorbix_db/gedcom_answers.h"

#include <optional>

#include "database/tables.h"

namespace dbtools {

GedcomAnswers::GedcomAnswers(std::ostream& out, const database::Tables& tables,
                             const std::string& dir)
    : StreamSink(out), tables_(tables), gedcom_(tables, out), ordinals_(dir) {}

void GedcomAnswers::FileStarted(const searches::ScannedFile& file) { file_ = file.index; }

void GedcomAnswers::EntryBegins(const database::Record& first, int request) {
  int file = file_;
  if (file < 0) {
    const std::optional<int> holder = tables_.FileLookup(first.surname);
    file = holder ? *holder : 0;
  }
  const std::string& code = tables_.FileCode(file);
  // The same entry again is found for another name; two entries alike, for the same one.
  const long ordinal = ordinals_.Find(code, first, request != last_request_);
  last_request_ = request;
  // A scan tells each entry once, in the order of the files; only the name search may find an
  // entry again, for another name.
  writing_ = file_ >= 0 || written_.insert({file, ordinal}).second;
  if (writing_) {
    gedcom_.BeginPerson({code, ordinal, first.surname, first.next_name, first.least_name,
                         first.countries, ""});
  }
}

void GedcomAnswers::EntryRecord(const database::Record& record) {
  if (writing_) gedcom_.Citations(record.sources);
}

}  // namespace dbtools
