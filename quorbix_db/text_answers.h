// The answers of a search as text, written as they arrive: the lines the program's output file
// would get, either as they are there (code page 437, each line ended with CR LF) or in UTF-8
// with LF, a byte 10 inside a line ending a line there too and a CR before a line end dropped,
// as a text file's lines are read. A country search ends, as in the file, with its grand total
// and its table of entry-years.
#ifndef QUORBIX_QUORBIX_DB_TEXT_ANSWERS_H_
#define QUORBIX_QUORBIX_DB_TEXT_ANSWERS_H_

#include <ostream>
#include <string>
#include <string_view>

#include "quorbix_db/stream_sink.h"

namespace database {
class Tables;
}

namespace dbtools {

class TextAnswers : public StreamSink {
 public:
  // tables and out must outlive the sink; country_code is the first requested country of a
  // country search (the table's), empty for the other searches.
  TextAnswers(std::ostream& out, bool cp437, const database::Tables& tables,
              std::string country_code = "");

  void Line(std::string_view line) override { Write(line); }
  void EntryBegins(const database::Record&, int) override {}
  void EntryRecord(const database::Record&) override {}
  void EntryLine(std::string_view line) override { Write(line); }
  void EntryLinePiece(std::string_view piece) override { WritePiece(piece); }
  void ChosenCitation(int, std::string_view) override {}
  void EntryEnds(const searches::EntryEnd&) override {}
  void Totals(const searches::SearchTotals& totals) override;

 private:
  // A whole line: its last piece, then its line end.
  void Write(std::string_view line) {
    WritePiece(line);
    EndLine();
  }
  void WritePiece(std::string_view piece);
  void EndLine();

  bool cp437_;
  const database::Tables& tables_;
  std::string country_code_;
  std::string text_;     // a piece in UTF-8, its room kept
  bool held_cr_ = false;  // in UTF-8, the piece before ended with a CR not yet written
};

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_TEXT_ANSWERS_H_
