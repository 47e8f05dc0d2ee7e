// What the tool's sinks share: a search run for a script is never stopped and shows no status
// line, so the polls ask nobody and the files started are not shown; the answers go to a stream
// as they arrive. Each form of the answers (text, JSON) is a sink of its own over this one.
#ifndef QUORBIX_QUORBIX_DB_STREAM_SINK_H_
#define QUORBIX_QUORBIX_DB_STREAM_SINK_H_

#include <ostream>
#include <string_view>

#include "searches/answer_sink.h"

namespace dbtools {

class StreamSink : public searches::AnswerSink {
 public:
  explicit StreamSink(std::ostream& out) : out_(out) {}  // out must outlive the sink

  void FileStarted(const searches::ScannedFile&) override {}
  void Status(std::string_view) override {}
  // A person listed on one line is shown on the screen alone: no search of the tool lists one.
  void Listed(const database::Record&, std::string_view) override {}
  void Poll() override {}
  // As many as a scan may ever pass over at once: a pass is never cut short for a poll.
  int QuietPolls() const override { return kQuietPolls; }
  void TakeQuietPolls(int) override {}

 protected:
  std::ostream& out() { return out_; }

 private:
  static constexpr int kQuietPolls = 1 << 20;
  std::ostream& out_;
};

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_STREAM_SINK_H_
