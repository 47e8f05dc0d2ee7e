// The data channel: one data file at a time, read forwards in large blocks, five text fields to
// a record. Commas and line ends separate fields alike, so records need not keep to lines.
// Byte 26 ends a file; nothing after it is read.
#ifndef QUORBIX_DATABASE_RECORD_READER_H_
#define QUORBIX_DATABASE_RECORD_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "database/line_scan.h"
#include "database/record_grammar.h"
#include "platform/files.h"
#include "platform/sequential_file.h"

namespace database {

// The record storage: the five fields of the record last read.
struct Record {
  std::string surname;     // capitals
  std::string next_name;   // may be empty
  std::string least_name;  // may be empty
  std::string countries;   // six-character groups: code, first year, last year
  std::string sources;     // citations, then nothing or the continuation mark "*"
  // The entry goes on in the next record: the sources field ends with "*".
  bool Continues() const { return EndsWithContinuationMark(sources); }
};

// A record that is one plain line: five fields between four commas, then the line end, with no
// quote, byte 0, line feed or byte 26 before it. Its fields are views of the bytes read ahead,
// by the rules Read applies (blanks and tabs before a field skipped, blanks after it removed),
// valid until the channel is used again; each is cut out only when asked for.
struct LineRecord {
  static constexpr int kFields = kFieldsPerRecord;
  const char* bytes = nullptr;  // the line's first byte
  LineFacts facts;              // where its commas and its carriage return lie
  std::size_t length = 0;       // bytes, the line end included

  // One of the pairs asked for occurs in the line (in any field, or across fields' blanks).
  bool pair() const { return facts.pair; }
  // Field i in the order of Record's: 0 surname, 1 next name, 2 least name, 3 countries,
  // 4 sources.
  std::string_view field(int i) const {
    const char* begin = i == 0 ? bytes : bytes + facts.commas[i - 1] + 1;
    const char* end = bytes + (i < kFields - 1 ? facts.commas[i] : facts.end);
    while (begin < end && (*begin == kBlank || *begin == kTab)) ++begin;
    while (end > begin && end[-1] == kBlank) --end;
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  }
  std::string_view surname() const { return field(kSurname); }
  std::string_view countries() const { return field(kCountries); }
  // The sources field ends with the continuation mark "*".
  bool Continues() const {
    const char* end = bytes + facts.end;
    const char* const start = bytes + facts.commas[kFields - 2] + 1;
    while (end > start && end[-1] == kBlank) --end;
    return end > start && end[-1] == kContinuationMark;
  }
};

class DataChannel {
 public:
  DataChannel();
  ~DataChannel();
  DataChannel(const DataChannel&) = delete;
  DataChannel& operator=(const DataChannel&) = delete;

  // Closes the open file, if any, and opens dos_name (drive prefix + file code). A failure
  // (53 "File not found", ...) is thrown tagged as the data file opening; the channel is then
  // closed.
  void Open(platform::Files& files, const std::string& dos_name);
  bool is_open() const { return file_ != nullptr; }
  // No byte left, or the next byte is 26. A closed channel is at its end.
  bool AtEnd() { return file_ == nullptr || file_->AtEnd(); }
  // Reads the next five fields into *out; every field is overwritten. A file that ends where a
  // field should begin (inside a record, or after an empty line following the last record)
  // throws Failure(62) "Input past end of file". Every failure names the file where it was
  // looked for ("VAN in /home/x/db"). A closed channel throws Failure(52).
  void Read(Record* out);
  // The next record as a LineRecord, looking for pairs in it, when it is one plain line lying
  // whole in the bytes read ahead; false, with nothing taken, for any other record (Read then
  // reads it). A caller that has seen enough of the line takes it with Skip. With an offset,
  // the record that begins that many bytes on (after lines peeked before it) is looked at.
  bool PeekLine(const BytePairs& pairs, LineRecord* out, std::size_t offset = 0);
  // PeekLine for up to most records in a row (as many as are plain lines lying whole in the
  // bytes read ahead), in one pass; returns how many, out[0] being the next record.
  std::size_t PeekLines(const BytePairs& pairs, LineRecord* out, std::size_t most);
  // The record just peeked is read and passed over, with the lines after it that line.length
  // was made to cover.
  void Skip(const LineRecord& line) { file_->Skip(line.length); }
  // The record just peeked as line (the channel not used since) read into *out, every field
  // as Read gives it, from the line's views without looking for its commas again; the channel
  // then stands after the record's own line end, whatever line.length was made to cover.
  void Take(const LineRecord& line, Record* out);
  // Passes over records that are plain one-line records lying whole in the bytes read ahead,
  // as pass allows (database::PassLines); returns what it passed over. A record it stops at is
  // left to PeekLine and Read.
  Passed PassLines(const LinePass& pass);
  // Where the next record is read from, counted in bytes from the file's start; the file's
  // size; and bytes at a position, read past the channel, which stays where it is (fewer only
  // at the end of the file). For an open channel only; failures name the file as Read's do.
  uint64_t Position() const { return file_->position(); }
  uint64_t Size();
  std::size_t ReadAt(uint64_t position, char* into, std::size_t count);
  // Reads on from position, which must be where a record begins.
  void MoveTo(uint64_t position) { file_->MoveTo(position); }
  void Close();  // closing a closed channel does nothing
  // The check made before each read from the disk (every 64 KB of the file, inside a record or
  // a field as well as between them): a scan's abort check, or the interrupt check of a search
  // that asks no abort question. It may throw, ending the read. It holds for the open file and
  // for every file opened after it until it is set again.
  void SetReadCheck(platform::SequentialFile::ReadCheck check);
  platform::SequentialFile::ReadCheck read_check() const { return read_check_; }

  // Where the record last read (Read, Take) began, counted from the file's first byte: a
  // position to read it again from with MoveTo (an entry read once to tell whether it matters,
  // then again to hand it on).
  uint64_t record_start() const { return record_start_; }
  // Test-only: the bytes of each read from the files opened from now on (small ones put the
  // boundaries between reads anywhere in the records).
  void SetBlockSize(std::size_t bytes) { block_size_ = bytes; }
  std::size_t block_size() const { return block_size_; }

 private:
  std::unique_ptr<platform::SequentialFile> file_;
  std::string place_;  // the open file as a fatal report names it
  uint64_t record_start_ = 0;
  std::size_t block_size_;
  platform::SequentialFile::ReadCheck read_check_;
};

}  // namespace database

#endif  // QUORBIX_DATABASE_RECORD_READER_H_
