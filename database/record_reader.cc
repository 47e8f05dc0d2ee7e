#include "database/record_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string_view>

#include "database/line_scan.h"
#include "database/record_grammar.h"
#include "platform/byte_masks.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace database {
namespace {

constexpr int kEnd = -1;

// The bytes that stop an unquoted field, or need a look: the separators, the line feed, the
// dropped byte and the end mark.
constexpr std::array<char, 5> kStops = {kFieldSeparator, kLineEnd, kLineFeed, kDroppedByte,
                                        kEndMark};

unsigned StopMask(const char* data, std::size_t size, std::size_t block) {
  return platform::MatchMask16(data, size, block, kStops);
}

// The longest run at the start of buf that holds no unquoted stop.
std::size_t UnquotedRun(std::string_view buf) {
  for (std::size_t block = 0; block < buf.size(); block += 16) {
    const unsigned mask = StopMask(buf.data(), buf.size(), block);
    if (mask != 0) return block + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return buf.size();
}

// The length of the run of dropped bytes (byte 0) at the start of buf: a field that holds
// many of them passes over them sixteen at a time, not one by one.
std::size_t DroppedRun(std::string_view buf) {
  constexpr std::array<char, 5> kDropped = {kDroppedByte, kDroppedByte, kDroppedByte,
                                            kDroppedByte, kDroppedByte};
  for (std::size_t block = 0; block < buf.size(); block += 16) {
    const unsigned kept = ~platform::MatchMask16(buf.data(), buf.size(), block, kDropped) & 0xFFFFu;
    if (kept != 0) {
      return std::min(buf.size(), block + static_cast<std::size_t>(__builtin_ctz(kept)));
    }
  }
  return buf.size();
}

// The next byte without taking it; kEnd at the physical end and at byte 26, which is never
// taken, so the file stays at its end.
int Peek(platform::SequentialFile& file) {
  const int c = file.Peek();
  return c == platform::SequentialFile::kEndMark ? kEnd : c;
}

// Takes a line feed that stands outside quotes and does not end a line: it is dropped together
// with a carriage return that directly follows it.
void DropLineFeed(platform::SequentialFile& file) {
  file.Get();
  if (Peek(file) == kLineEnd) file.Get();
}

// Takes a carriage return and the line feed that may follow it: one line end.
void TakeLineEnd(platform::SequentialFile& file) {
  file.Get();
  if (Peek(file) == kLineFeed) file.Get();
}

// After a closing quote: blanks up to the comma or line end that closes the field. Anything
// else there is dropped; the end of the file closes the field as well.
void FinishQuotedField(platform::SequentialFile& file) {
  for (;;) {
    const int c = Peek(file);
    if (c == kEnd) return;
    if (c == kFieldSeparator) {
      file.Get();
      return;
    }
    if (c == kLineEnd) {
      TakeLineEnd(file);
      return;
    }
    if (c == kLineFeed) {
      DropLineFeed(file);
    } else {
      file.Get();
    }
  }
}

// Finds the stop bytes of the unquoted fields in order, sixteen bytes at a time: one mask of
// stop positions serves every field that ends inside the same sixteen bytes.
class StopFinder {
 public:
  StopFinder(const char* data, std::size_t size) : data_(data), size_(size) { Load(0); }
  // The next stop after the ones already returned; size when none is left.
  std::size_t Next() {
    while (mask_ == 0) {
      if (block_ + kBlock >= size_) return size_;
      Load(block_ + kBlock);
    }
    const std::size_t at = block_ + static_cast<std::size_t>(__builtin_ctz(mask_));
    mask_ &= mask_ - 1;
    return at;
  }

 private:
  static constexpr std::size_t kBlock = 16;
  void Load(std::size_t block) {
    block_ = block;
    mask_ = StopMask(data_, size_, block);
  }
  const char* data_;
  std::size_t size_;
  std::size_t block_ = 0;
  unsigned mask_ = 0;
};

// A whole record of five plain fields (no quotes, no blanks or tabs before a field, each closed
// by a comma or a carriage return) lying entirely in the bytes read ahead: the common case,
// read in one pass. False, with nothing taken, for any other record.
bool ReadPlainRecord(platform::SequentialFile& file, Record* out) {
  const std::string_view buf = file.Buffered();
  const char* const data = buf.data();
  const std::size_t size = buf.size();
  std::string* const fields[] = {&out->surname, &out->next_name, &out->least_name,
                                 &out->countries, &out->sources};
  StopFinder stops(data, size);
  std::size_t pos = 0;
  for (std::string* field : fields) {
    if (pos >= size) return false;
    const char first = data[pos];
    if (first == kBlank || first == kTab || first == kLineFeed || first == kQuote) return false;
    const std::size_t end = stops.Next();  // every stop before pos has been taken already
    if (end >= size) return false;
    std::size_t next;
    if (data[end] == kFieldSeparator) {
      next = end + 1;
    } else if (data[end] == kLineEnd && end + 1 < size) {
      next = end + 1;
      if (data[next] == kLineFeed) {
        stops.Next();  // the line feed of the line end
        ++next;
      }
    } else {
      return false;  // a lone line feed, byte 0 or the end mark
    }
    std::size_t length = end - pos;
    while (length > 0 && data[pos + length - 1] == kBlank) --length;  // blanks only; tabs stay
    // clear and append: the strings keep their capacity from record to record, so this is a
    // plain copy, without assign's general case or resize's zero fill
    field->clear();
    field->append(data + pos, length);
    pos = next;
  }
  file.Skip(pos);
  return true;
}

void ReadField(platform::SequentialFile& file, std::string* out) {
  out->clear();
  // Blanks, tabs and stray line feeds before the field.
  for (;;) {
    const int c = Peek(file);
    if (c == kBlank || c == kTab) {
      file.Get();
    } else if (c == kLineFeed) {
      DropLineFeed(file);
    } else {
      break;
    }
  }
  const int first = Peek(file);
  if (first == kEnd) throw platform::Failure(platform::kInputPastEnd);
  if (first == kFieldSeparator) {  // an empty field
    file.Get();
    return;
  }
  if (first == kLineEnd) {
    TakeLineEnd(file);
    return;
  }
  if (first == kQuote) {  // everything up to the next quote, commas and line ends included
    file.Get();
    for (;;) {
      const std::string_view buf = file.Buffered();
      const std::size_t run = static_cast<std::size_t>(
          std::find_if(buf.begin(), buf.end(),
                       [](char b) { return b == kQuote || b == kEndMark; }) -
          buf.begin());
      out->append(buf.data(), run);
      file.Skip(run);
      const int c = Peek(file);
      if (c == kEnd) return;  // an unclosed quote runs to the end of the file
      file.Get();
      if (c == kQuote) break;
      out->push_back(static_cast<char>(c));
    }
    FinishQuotedField(file);
    return;
  }
  for (;;) {
    const std::string_view buf = file.Buffered();
    const std::size_t run = UnquotedRun(buf);
    out->append(buf.data(), run);
    file.Skip(run);
    const int c = Peek(file);
    if (c == kEnd) break;
    if (c == kFieldSeparator) {
      file.Get();
      break;
    }
    if (c == kLineEnd) {
      TakeLineEnd(file);
      break;
    }
    if (c == kLineFeed) {
      DropLineFeed(file);
      continue;
    }
    if (c == kDroppedByte) {
      file.Skip(DroppedRun(file.Buffered()));
      continue;
    }
    file.Get();
    out->push_back(static_cast<char>(c));
  }
  std::size_t length = out->size();
  while (length > 0 && (*out)[length - 1] == kBlank) --length;  // blanks only; tabs stay
  out->resize(length);
}

}  // namespace

DataChannel::DataChannel() : block_size_(platform::SequentialFile::kBufferSize) {}
DataChannel::~DataChannel() = default;

void DataChannel::Open(platform::Files& files, const std::string& dos_name) {
  Close();
  try {
    file_ = files.OpenSequential(dos_name, block_size_);
    file_->SetReadCheck(read_check_);
    place_ = files.Place(dos_name);
  } catch (platform::Failure& failure) {
    failure.operation = platform::Operation::kDataFileOpen;
    throw;
  }
}


void DataChannel::Read(Record* out) {
  if (file_ == nullptr) throw platform::Failure(platform::kBadFileNumber);
  record_start_ = file_->position();
  try {
    if (ReadPlainRecord(*file_, out)) return;
    ReadField(*file_, &out->surname);
    ReadField(*file_, &out->next_name);
    ReadField(*file_, &out->least_name);
    ReadField(*file_, &out->countries);
    ReadField(*file_, &out->sources);
  } catch (platform::Failure& failure) {
    failure.where = place_;
    throw;
  } catch (const std::bad_alloc&) {
    // A field is held whole, however long: one longer than the memory left ends the run as a
    // failure of this file, the terminal and the output file put right on the way out.
    platform::Failure failure(platform::kOutOfMemory);
    failure.where = place_;
    throw failure;
  }
}

void DataChannel::Take(const LineRecord& line, Record* out) {
  record_start_ = file_->position();
  std::string* const fields[] = {&out->surname, &out->next_name, &out->least_name,
                                 &out->countries, &out->sources};
  for (int i = 0; i < LineRecord::kFields; ++i) {
    const std::string_view field = line.field(i);
    fields[i]->clear();  // the strings keep their capacity, as in ReadPlainRecord
    fields[i]->append(field.data(), field.size());
  }
  // A peeked line has the byte after its carriage return read ahead.
  const std::size_t end = line.facts.end;
  file_->Skip(end + (line.bytes[end + 1] == kLineFeed ? 2 : 1));
}

bool DataChannel::PeekLine(const BytePairs& pairs, LineRecord* out,
                           std::size_t offset) {
  if (file_ == nullptr) return false;
  std::string_view buf = file_->Buffered();
  if (offset >= buf.size()) return false;
  buf.remove_prefix(offset);
  if (!ScanLine(buf, pairs, &out->facts)) return false;
  const std::size_t end = out->facts.end;
  if (end + 1 >= buf.size()) return false;  // a line feed may follow in the next block
  out->bytes = buf.data();
  out->length = end + (buf[end + 1] == kLineFeed ? 2 : 1);
  return true;
}


std::size_t DataChannel::PeekLines(const BytePairs& pairs, LineRecord* out,
                                   std::size_t most) {
  if (file_ == nullptr) return 0;
  // One line, as a scan asks for after its pass stops: the single-line scan sets up less.
  if (most == 1) return PeekLine(pairs, out) ? 1 : 0;
  constexpr std::size_t kAtOnce = 64;
  std::array<LineSpan, kAtOnce> spans;
  const std::string_view buf = file_->Buffered();
  const std::size_t n = ScanLines(buf, pairs, std::min(most, kAtOnce), spans.data());
  for (std::size_t i = 0; i < n; ++i) {
    out[i].bytes = buf.data() + spans[i].start;
    out[i].facts = spans[i].facts;
    out[i].length = spans[i].length;
  }
  return n;
}

Passed DataChannel::PassLines(const LinePass& pass) {
  if (file_ == nullptr) return Passed{};
  const Passed passed = database::PassLines(file_->Buffered(), pass);
  file_->Skip(passed.bytes);
  return passed;
}

uint64_t DataChannel::Size() {
  try {
    return file_->Size();
  } catch (platform::Failure& failure) {
    failure.where = place_;
    throw;
  }
}

std::size_t DataChannel::ReadAt(uint64_t position, char* into, std::size_t count) {
  try {
    return file_->ReadAt(position, into, count);
  } catch (platform::Failure& failure) {
    failure.where = place_;
    throw;
  }
}

void DataChannel::Close() { file_.reset(); }

void DataChannel::SetReadCheck(platform::SequentialFile::ReadCheck check) {
  read_check_ = check;
  if (file_ != nullptr) file_->SetReadCheck(check);
}

}  // namespace database
