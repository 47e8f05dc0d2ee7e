// A sink in front of another that also keeps each entry found as a value (FoundEntry), for a
// caller that wants the entries themselves: the tests of the searches, above all. It holds
// every entry whole: not for a search whose answers may be large.
#ifndef QUORBIX_SEARCHES_FOUND_ENTRIES_H_
#define QUORBIX_SEARCHES_FOUND_ENTRIES_H_

#include <string_view>
#include <utility>
#include <vector>

#include "searches/answer_sink.h"
#include "searches/found_entry.h"

namespace searches {

class FoundEntries : public AnswerSink {
 public:
  // next and *found must outlive the sink; each entry is appended to *found once it has ended
  // (a person listed, before it goes on to next).
  FoundEntries(AnswerSink& next, std::vector<FoundEntry>* found) : next_(next), found_(found) {}

  void FileStarted(const ScannedFile& file) override { next_.FileStarted(file); }
  void Status(std::string_view message) override { next_.Status(message); }
  void Line(std::string_view line) override { next_.Line(line); }
  void EntryBegins(const database::Record& first, int request) override {
    entry_ = FoundEntry{};
    entry_.request = request;
    next_.EntryBegins(first, request);
  }
  void EntryRecord(const database::Record& record) override {
    entry_.records.push_back(record);
    next_.EntryRecord(record);
  }
  void EntryLine(std::string_view line) override { next_.EntryLine(line); }
  void EntryLinePiece(std::string_view piece) override { next_.EntryLinePiece(piece); }
  void ChosenCitation(int source, std::string_view citation) override {
    entry_.citations[static_cast<std::size_t>(source)].emplace_back(citation);
    next_.ChosenCitation(source, citation);
  }
  void EntryEnds(const EntryEnd& end) override {
    entry_.pages = end.pages;
    next_.EntryEnds(end);
    found_->push_back(std::move(entry_));
  }
  void Listed(const database::Record& last, std::string_view line) override {
    found_->push_back(FoundEntry{{last}, 0, 0, {}});
    next_.Listed(last, line);
  }
  void Totals(const SearchTotals& totals) override { next_.Totals(totals); }
  void Poll() override { next_.Poll(); }
  int QuietPolls() const override { return next_.QuietPolls(); }
  void TakeQuietPolls(int n) override { next_.TakeQuietPolls(n); }

 private:
  AnswerSink& next_;
  std::vector<FoundEntry>* found_;
  FoundEntry entry_;  // the entry being told
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_FOUND_ENTRIES_H_
