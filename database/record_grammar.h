// The record grammar of the data files, in one place: the bytes that separate, quote and end
// fields, the continuation mark of an entry, and how a sources field splits into citations.
// The data channel, the line scans, the entry printer, the searches and the database tool all
// take these from here.
#ifndef QUORBIX_DATABASE_RECORD_GRAMMAR_H_
#define QUORBIX_DATABASE_RECORD_GRAMMAR_H_

#include <cstddef>
#include <string_view>

#include "platform/sequential_file.h"

namespace database {

// A record is five fields, each closed by a comma or a line end alike.
constexpr int kFieldsPerRecord = 5;
// A record that is one line has its first four fields closed by commas and its last by the
// line end.
constexpr int kCommasPerLine = kFieldsPerRecord - 1;
constexpr char kFieldSeparator = ',';
constexpr char kLineEnd = '\r';    // a carriage return ends a line...
constexpr char kLineFeed = '\n';   // ...with a line feed after it belonging to it; a lone one
                                   // outside quotes is dropped with a carriage return after it
constexpr char kQuote = '"';       // a field that begins with one runs to the next
constexpr char kBlank = ' ';       // skipped before a field, removed after it
constexpr char kTab = '\t';        // skipped before a field only
constexpr char kDroppedByte = 0;   // dropped inside an unquoted field
// Byte 26 (Ctrl-Z) ends a file; nothing after it is read.
constexpr char kEndMark = static_cast<char>(platform::SequentialFile::kEndMark);
// The last character of the sources field of every record of an entry but its last.
constexpr char kContinuationMark = '*';

// Fields in the order a record holds them.
enum Field : int { kSurname = 0, kNextName = 1, kLeastName = 2, kCountries = 3, kSources = 4 };

// A country group: two capitals of a country code, then a first and a last year of two digits.
constexpr std::size_t kGroupLength = 6;

// The sources field value ends with the continuation mark: the entry goes on in the next record.
inline bool EndsWithContinuationMark(std::string_view sources) {
  return !sources.empty() && sources.back() == kContinuationMark;
}

// One citation of a sources field as every reader takes it: a citation begins at the start of
// the field or right after the ")" that closed the one before; its first two bytes are the
// source code; it runs through the next ")" (at or after its start), or to the end of the field
// when there is none. What lies between the code and the "(" is the issue text, and from the "("
// through the ")" the parenthesised page list. A field that breaks the grammar still splits by
// these rules: a citation without "(" is all issue text.
struct Citation {
  std::string_view sources;  // the whole field
  std::size_t start = 0;     // where the citation begins
  std::size_t end = 0;       // after its ")": where the next one would begin

  // The two bytes at its start (fewer at the end of the field), even where its ")" comes first.
  std::string_view code() const { return sources.substr(start, 2); }
  // After the code: issue text, "(", page list, ")".
  std::string_view body() const {
    return start + 2 < end ? sources.substr(start + 2, end - start - 2) : std::string_view();
  }
  // Code through ")".
  std::string_view text() const { return sources.substr(start, end - start); }
  bool closed() const { return end > start && sources[end - 1] == ')'; }

  // The citation split at its first "(", as the database tool judges and reports it: before
  // the "(" the source code (at most two bytes) and the issue text, between it and the ")" the
  // page list. Where the "(" follows the code, as the rules ask, source_code() is code().
  std::string_view source_code() const { return before_pages().substr(0, 2); }
  std::string_view issue() const {
    const std::string_view before = before_pages();
    return before.size() > 2 ? before.substr(2) : std::string_view();
  }
  // Empty without a "(", and without its ")" runs to the end of the citation.
  std::string_view pages() const {
    const std::string_view whole = text();
    const std::size_t open = whole.find('(');
    if (open == std::string_view::npos) return {};
    return whole.substr(open + 1, whole.size() - open - 1 - (closed() ? 1 : 0));
  }

 private:
  std::string_view before_pages() const {
    const std::string_view whole = text();
    return whole.substr(0, whole.find('('));
  }
};

// The citation that begins at start in sources (start < sources.size()).
inline Citation CitationAt(std::string_view sources, std::size_t start) {
  const std::size_t close = sources.find(')', start);
  return Citation{sources, start, close == std::string_view::npos ? sources.size() : close + 1};
}

// A citation begins at at: the start of the field, or right after a ")".
inline bool BeginsCitation(std::string_view sources, std::size_t at) {
  return at == 0 || sources[at - 1] == ')';
}

}  // namespace database

#endif  // QUORBIX_DATABASE_RECORD_GRAMMAR_H_
