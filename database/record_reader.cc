#include "database/record_reader.h"

#include "platform/errors.h"
#include "platform/files.h"

namespace database {
namespace {

constexpr int kEnd = -1;
constexpr int kInputPastEnd = 62;
constexpr int kBadFileNumber = 52;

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
  if (Peek(file) == '\r') file.Get();
}

// Takes a carriage return and the line feed that may follow it: one line end.
void TakeLineEnd(platform::SequentialFile& file) {
  file.Get();
  if (Peek(file) == '\n') file.Get();
}

// After a closing quote: blanks up to the comma or line end that closes the field. Anything
// else there is dropped; the end of the file closes the field as well.
void FinishQuotedField(platform::SequentialFile& file) {
  for (;;) {
    const int c = Peek(file);
    if (c == kEnd) return;
    if (c == ',') {
      file.Get();
      return;
    }
    if (c == '\r') {
      TakeLineEnd(file);
      return;
    }
    if (c == '\n') {
      DropLineFeed(file);
    } else {
      file.Get();
    }
  }
}

void ReadField(platform::SequentialFile& file, std::string* out) {
  out->clear();
  // Blanks, tabs and stray line feeds before the field.
  for (;;) {
    const int c = Peek(file);
    if (c == ' ' || c == '\t') {
      file.Get();
    } else if (c == '\n') {
      DropLineFeed(file);
    } else {
      break;
    }
  }
  const int first = Peek(file);
  if (first == kEnd) throw platform::Failure(kInputPastEnd);
  if (first == ',') {  // an empty field
    file.Get();
    return;
  }
  if (first == '\r') {
    TakeLineEnd(file);
    return;
  }
  if (first == '"') {  // everything up to the next quote, commas and line ends included
    file.Get();
    for (;;) {
      const int c = Peek(file);
      if (c == kEnd) return;  // an unclosed quote runs to the end of the file
      file.Get();
      if (c == '"') break;
      out->push_back(static_cast<char>(c));
    }
    FinishQuotedField(file);
    return;
  }
  for (;;) {
    const int c = Peek(file);
    if (c == kEnd) break;
    if (c == ',') {
      file.Get();
      break;
    }
    if (c == '\r') {
      TakeLineEnd(file);
      break;
    }
    if (c == '\n') {
      DropLineFeed(file);
      continue;
    }
    file.Get();
    if (c != 0) out->push_back(static_cast<char>(c));
  }
  std::size_t length = out->size();
  while (length > 0 && (*out)[length - 1] == ' ') --length;  // blanks only; tabs stay
  out->resize(length);
}

}  // namespace

DataChannel::DataChannel() = default;
DataChannel::~DataChannel() = default;

void DataChannel::Open(platform::Files& files, const std::string& dos_name) {
  Close();
  try {
    file_ = files.OpenSequential(dos_name);
  } catch (platform::Failure& failure) {
    failure.operation = platform::Operation::kDataFileOpen;
    throw;
  }
}

bool DataChannel::AtEnd() { return file_ == nullptr || file_->AtEnd(); }

void DataChannel::Read(Record* out) {
  if (file_ == nullptr) throw platform::Failure(kBadFileNumber, "Bad file number");
  ReadField(*file_, &out->surname);
  ReadField(*file_, &out->next_name);
  ReadField(*file_, &out->least_name);
  ReadField(*file_, &out->countries);
  ReadField(*file_, &out->sources);
}

void DataChannel::Close() { file_.reset(); }

}  // namespace database
