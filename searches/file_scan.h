// The scan of a range of data files that the phonetic search, the country search and the
// source extraction share: each file in file-code order is opened (its disk asked for in a
// floppy configuration), told to the sink, and read record by record to its end, a
// sink's poll (the menu's abort question) made before each record; then its disk is recorded
// as in the drive and the channel closed.
#ifndef QUORBIX_SEARCHES_FILE_SCAN_H_
#define QUORBIX_SEARCHES_FILE_SCAN_H_

#include <algorithm>
#include <array>
#include <string>

#include "database/data_files.h"
#include "database/line_scan.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "searches/answer_sink.h"
#include "searches/search_context.h"

namespace searches {

// What lets a scan pass over runs of plain lines in one pass without asking about each: a line
// that holds none of the pairs (when there are any; anywhere, or in pair_field), begins with
// start (when it is not empty) and has a first field that field_test finds passable (when it
// is set) cannot matter; with quoted, lines with quoted fields too (database::LinePass). The
// search may change start as it goes.
struct PassableRuns {
  database::BytePairs pairs;
  std::string start;
  database::FieldTest field_test;
  int pair_field = database::kWholeLine;
  bool quoted = false;
  bool any() const {
    return pairs.count() > 0 || !start.empty() || field_test.passable != nullptr;
  }
};

// The poll a pass makes before the unit that follows the ones it was allowed: the quiet polls
// of the units passed are taken, and the poll that may ask is made.
inline std::size_t PollInPass(void* context) {
  AnswerSink& sink = *static_cast<AnswerSink*>(context);
  sink.TakeQuietPolls(sink.QuietPolls());
  sink.Poll();
  return static_cast<std::size_t>(1 + sink.QuietPolls());
}

// The sink's poll (the abort check of a scan) made before each read from the disk as well: a
// record or a field that runs on for megabytes gets it as often as short records do. The check
// the channel had before the scan is put back after it.
class ScanReadCheck {
 public:
  ScanReadCheck(database::DataChannel& channel, AnswerSink& sink)
      : channel_(channel), before_(channel.read_check()) {
    channel.SetReadCheck({PollInRead, &sink});
  }
  ~ScanReadCheck() { channel_.SetReadCheck(before_); }
  ScanReadCheck(const ScanReadCheck&) = delete;
  ScanReadCheck& operator=(const ScanReadCheck&) = delete;

 private:
  static void PollInRead(void* sink) { static_cast<AnswerSink*>(sink)->Poll(); }
  database::DataChannel& channel_;
  platform::SequentialFile::ReadCheck before_;
};

// What on_record takes: every record on its own, or every entry (a record whose sources field
// ends with "*" goes on in the next, which on_record reads itself).
enum class ScanUnit { kRecord, kEntry };

// Calls on_record(record) for every record of the files first to last (indices into the file
// codes) that may matter to the scan, the record read into the context's record storage.
// on_record may read on through the rest of an entry from context.data; the scan goes on after
// the last record it read.
//
// A record that is one plain line is first tested on its bytes, unsplit: cannot_matter(line)
// (a database::LineRecord) is true when on_record would do nothing with it, and it is then
// passed over (with the lines after it that cannot_matter made line.length cover: the rest of
// an entry that on_record would have read). Every line that runs lets pass must be such a
// record (for ScanUnit::kEntry, an entry of such lines): runs of them are passed over in one
// pass without asking cannot_matter, the pass making the polls itself. Every record (entry, for
// ScanUnit::kEntry) passed over has had its poll of the sink, as every one read has; each file
// is told to the sink as it is opened.
template <typename CannotMatter, typename OnRecord>
void ForEachRecord(const SearchContext& context, AnswerSink& sink, int first, int last,
                   ScanDisplay display,
                   ScanUnit unit, const PassableRuns& runs, CannotMatter&& cannot_matter,
                   OnRecord&& on_record) {
  database::DataChannel& channel = context.data.channel();
  const ScanReadCheck read_check(channel, sink);
  constexpr std::size_t kAtOnce = 64;  // lines peeked in one pass
  std::array<database::LineRecord, kAtOnce> lines;
  for (int index = first; index <= last; ++index) {
    const std::string& code = context.tables.FileCode(index);
    context.data.Open(code);
    sink.FileStarted({index, code, display});
    // A pass that passed over units ended at a line it could not pass (or at the end of the
    // bytes read ahead): the next one is peeked at once, without a pass that would stop there.
    bool after_pass = false;
    while (!context.data.AtEnd()) {
      sink.Poll();
      if (runs.any() && !after_pass) {
        database::LinePass pass;
        pass.pairs = runs.pairs;
        pass.pair_field = runs.pair_field;
        pass.start = runs.start;
        pass.most = static_cast<std::size_t>(1 + sink.QuietPolls());
        pass.entries = unit == ScanUnit::kEntry;
        pass.test = runs.field_test.passable != nullptr ? &runs.field_test : nullptr;
        pass.quoted = runs.quoted;
        pass.check = {PollInPass, &sink};
        const database::Passed passed = channel.PassLines(pass);
        if (passed.units > 0) {
          sink.TakeQuietPolls(static_cast<int>(passed.units - 1));
          after_pass = true;
          continue;
        }
        // Otherwise the record (entry) the pass stopped at has had its poll, here or in it.
      }
      after_pass = false;
      // The next lines, as many as the coming quiet polls allow, tested one by one; each
      // passed over brings the channel to the next (or to the one after the entry it ended).
      // With runs to pass, they went above: here one line at a time, the next run being as
      // likely as not to follow it.
      const std::size_t most =
          runs.any() ? 1 : std::min<std::size_t>(kAtOnce, 1 + sink.QuietPolls());
      const std::size_t peeked = channel.PeekLines(runs.pairs, lines.data(), most);
      std::size_t passed = 0;
      const char* at = peeked > 0 ? lines[0].bytes : nullptr;
      for (std::size_t i = 0; i < peeked; ++i) {
        if (lines[i].bytes < at) continue;  // within the entry just passed over
        if (lines[i].bytes != at || !cannot_matter(lines[i])) break;
        channel.Skip(lines[i]);
        at = lines[i].bytes + lines[i].length;
        ++passed;
      }
      if (passed > 0) {
        sink.TakeQuietPolls(static_cast<int>(passed - 1));
        continue;
      }
      if (peeked > 0) {
        channel.Take(lines[0], &context.record);  // the line just peeked: its commas are known
      } else {
        context.data.Read(&context.record);
      }
      on_record(context.record);
    }
    context.data.RecordDisk();
    context.data.Close();
  }
}

}  // namespace searches

#endif  // QUORBIX_SEARCHES_FILE_SCAN_H_
