// The menu's sink: every result line through the output (the screen with its paging and
// " more " prompt, the printer and the output file while they are on), each file a scan starts
// and what the name search is doing on the status line, a person listed on the screen alone,
// and the abort question at the poll of a scan.
#ifndef QUORBIX_SEARCHES_SCREEN_SINK_H_
#define QUORBIX_SEARCHES_SCREEN_SINK_H_

#include <string_view>

#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/answer_sink.h"

namespace searches {

class ScreenSink : public AnswerSink {
 public:
  // output and status must outlive the sink.
  ScreenSink(screen::Output& output, screen::StatusLine& status)
      : output_(output), status_(status) {}

  void FileStarted(const ScannedFile& file) override;
  void Status(std::string_view message) override { status_.ShowMessage(message); }
  void Line(std::string_view line) override { output_.EmitLine(line); }
  void EntryBegins(const database::Record&, int) override {}
  void EntryRecord(const database::Record&) override {}
  void EntryLine(std::string_view line) override { output_.EmitLine(line); }
  // The same bytes on every output as the whole line would give.
  void EntryLinePiece(std::string_view piece) override { output_.EmitText(piece); }
  void ChosenCitation(int, std::string_view) override {}
  void EntryEnds(const EntryEnd&) override {}
  void Listed(const database::Record& last, std::string_view line) override;
  void Totals(const SearchTotals&) override {}
  void Poll() override { status_.AbortCheck(); }
  int QuietPolls() const override { return status_.QuietChecks(); }
  void TakeQuietPolls(int n) override { status_.TakeQuietChecks(n); }

 private:
  screen::Output& output_;
  screen::StatusLine& status_;
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_SCREEN_SINK_H_
