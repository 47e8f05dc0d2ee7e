#include "database/entry_printer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/leading_number.h"
#include "base/rounding.h"
#include "base/text.h"
#include "database/record_grammar.h"
#include "database/tables.h"

namespace database {
namespace {

constexpr int kCountryBreakColumn = 55;     // a group starts a new line past this column
constexpr int kScreenColumns = 80;          // a screen row, wrapped when full
constexpr std::size_t kSplitLength = 80;    // a citation line this long is split once...
constexpr std::size_t kSplitFrom = 70;      // ...at the first blank from this position on
constexpr std::string_view kCitationIndent = "    ";
constexpr std::string_view kSplitIndent = "      ";
constexpr std::size_t kLineRoom = 128;      // most result lines fit
constexpr int kMaxCount = 32767;            // the page count is a 16-bit number
constexpr int kMinCount = -32768;

// A result line put together piece by piece in bytes whose room is kept from line to line and
// entry to entry: each piece is one copy, with no string bookkeeping for it.
class LineText {
 public:
  explicit LineText(std::vector<char>& bytes) : bytes_(bytes) {}
  void Clear() { size_ = 0; }
  void Add(std::string_view piece) {
    Room(piece.size());
    if (!piece.empty()) std::memcpy(bytes_.data() + size_, piece.data(), piece.size());
    size_ += piece.size();
  }
  void Add(char c) {
    Room(1);
    bytes_[size_++] = c;
  }
  std::size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(bytes_.data(), size_); }

 private:
  void Room(std::size_t n) {
    if (bytes_.size() - size_ < n) bytes_.resize(size_ + n + kLineRoom);
  }
  std::vector<char>& bytes_;
  std::size_t size_ = 0;
};

std::string_view Right(std::string_view text, std::size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

// The page count plus an amount, rounded to the nearest whole number and kept within 16 bits.
int AddPages(int page_count, float amount) {
  const float sum = static_cast<float>(page_count) + amount;
  return static_cast<int>(std::clamp(static_cast<float>(base::RoundHalfUp(sum)),
                                     static_cast<float>(kMinCount), static_cast<float>(kMaxCount)));
}

// The page count plus last - first, as AddPages makes it from the two numbers in single
// precision. Below 2^24 both are exact there and so is their difference; a sum beyond the 16
// bits is cut to them whichever way it rounded, so whole numbers give the same count.
int AddRange(int page_count, long last, long first) {
  constexpr long kExactInFloat = 1L << 24;
  if (last >= kExactInFloat || first >= kExactInFloat) {
    return AddPages(page_count, static_cast<float>(last) - static_cast<float>(first));
  }
  return static_cast<int>(std::clamp<long>(page_count + last - first, kMinCount, kMaxCount));
}

// Appends the words of a country group (see GroupText) to *text.
void AppendGroupText(const Tables& tables, std::string_view group, LineText* text) {
  text->Add(tables.CountryName(group.substr(0, 2)));
  if (group.size() == kGroupLength) {  // every group of a countries field
    const char years[] = {' ', '1', '9', group[2], group[3], '-', group[4], group[5]};
    // The last year only when it differs from the first.
    const bool one_year = group[2] == group[4] && group[3] == group[5];
    text->Add(std::string_view(years, one_year ? 5 : 8));
    return;
  }
  if (group.size() == 2) return;
  const std::size_t start = text->size();
  text->Add(" 19");
  text->Add(base::Slice(group, 2, 2));
  const std::string_view last_year = Right(group, 2);
  if (Right(text->view().substr(start), 2) != last_year) {
    text->Add('-');
    text->Add(last_year);
  }
}

// The screen column a line's bytes bring the cursor to from column (1 to 81: a full row's wrap
// waits for its next byte), as the screen shows result text: bytes 10 and 13 end a row, byte 0
// is not shown, any other byte takes a column, wrapping a full row first.
int ColumnAfter(int column, std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n' || c == '\r') {
      column = 1;
    } else if (c != '\0') {
      if (column > kScreenColumns) column = 1;
      ++column;
    }
  }
  return column;
}

// The country lines: the groups one after another, a new line begun before a group once the
// screen cursor would have passed column 55; then the end of the last line (an empty line when
// the field holds no whole group).
void PrintCountries(const Tables& tables, std::string_view countries, LineText* line,
                    EntryLines& to) {
  const std::size_t groups = countries.size() / kGroupLength;
  line->Clear();
  int column = 1;
  std::size_t shown = 0;  // the bytes of *line whose columns are counted
  for (std::size_t l = 0; l < groups; ++l) {
    column = ColumnAfter(column, line->view().substr(shown));
    shown = line->size();
    if (column > kCountryBreakColumn) {
      to.EntryLine(line->view());
      line->Clear();
      column = 1;
      shown = 0;
    }
    line->Add("  ");
    AppendGroupText(tables, countries.substr(l * kGroupLength, kGroupLength), line);
  }
  to.EntryLine(line->view());
}

// A line of 80 characters or more is split once, at the first blank from position 70 on; the
// rest goes on a line of its own after six blanks, however long it is.
void EmitCitationLine(std::string_view line, LineText* rest, EntryLines& to) {
  if (line.size() >= kSplitLength) {
    const std::size_t blank = line.find(' ', kSplitFrom - 1);
    if (blank != std::string_view::npos) {
      to.EntryLine(line.substr(0, blank));
      rest->Clear();
      rest->Add(kSplitIndent);
      rest->Add(line.substr(blank + 1));
      to.EntryLine(rest->view());
      return;
    }
  }
  to.EntryLine(line);
}

// The citations of one sources field: source code, issue text, "(", page list, ")", one after
// another, then nothing or "*". A citation without ")" runs to the end of the field; one
// without "(" is all issue text and counts as "()".
int PrintCitations(const Tables& tables, std::string_view sources, int page_count,
                   LineText* line, LineText* rest, EntryLines& to) {
  // A last byte alone (the continuation mark) begins no citation.
  for (std::size_t start = 0; sources.size() - start > 1;) {
    const Citation citation = CitationAt(sources, start);
    start = citation.end;
    const std::string_view body = citation.body();
    const std::size_t open = body.find('(');
    const std::string_view issue = body.substr(0, std::min(open, body.size()));
    const std::string_view paren = open == std::string_view::npos ? "()" : body.substr(open);
    line->Clear();
    line->Add(kCitationIndent);
    line->Add(tables.SourceTitle(Tables::SourceIndex(citation.code())));
    if (!issue.empty()) {
      line->Add(' ');
      line->Add(issue);
    }
    if (paren.size() > 2) {
      line->Add(' ');
      line->Add(paren);
    }
    page_count = CountPages(paren, page_count);
    EmitCitationLine(line->view(), rest, to);
  }
  return page_count;
}

}  // namespace

std::string GroupText(const Tables& tables, std::string_view group) {
  std::vector<char> bytes;
  LineText text(bytes);
  AppendGroupText(tables, group, &text);
  return std::string(text.view());
}

int CountPages(std::string_view paren, int page_count) {
  // Positions count from 1; position length holds the ")".
  const long length = static_cast<long>(paren.size());
  const char* const bytes = paren.data();
  long from = 2;
  long blank = 1;
  for (;;) {
    const void* found =
        blank < length ? std::memchr(bytes + blank, ' ', static_cast<std::size_t>(length - blank))
                       : nullptr;
    blank = found == nullptr ? length : static_cast<const char*>(found) - bytes + 1;
    const std::string_view item = base::Slice(paren, from - 1, blank - from);
    const void* dash = item.empty() ? nullptr : std::memchr(item.data(), '-', item.size());
    if (dash != nullptr) {
      const std::size_t k = item.size() - (static_cast<const char*>(dash) - item.data()) - 1;
      const std::string_view tail = Right(item, 2 * k + 1);
      const long last = base::LeadingNumber(Right(tail, k));
      const long first = base::LeadingNumber(tail.substr(0, std::min(k, tail.size())));
      page_count = AddRange(page_count, last, first);
    }
    page_count = std::min(page_count + 1, kMaxCount);
    if (blank >= length) return page_count;
    from = blank + 1;
  }
}

EntryPrinter::EntryPrinter(const Tables& tables)
    : tables_(tables), line_(kLineRoom), rest_(kLineRoom) {}

int EntryPrinter::Print(DataChannel& data, Record& record, EntryLines& to) {
  LineText line(line_);
  LineText rest(rest_);
  to.EntryRecord(record);
  line.Add(record.surname);
  line.Add("  ");
  line.Add(record.next_name);
  line.Add(' ');
  line.Add(record.least_name);
  to.EntryLine(line.view());
  if (!record.countries.empty()) PrintCountries(tables_, record.countries, &line, to);
  int page_count = 0;
  for (;;) {
    page_count = PrintCitations(tables_, record.sources, page_count, &line, &rest, to);
    if (!record.Continues()) break;
    data.Read(&record);  // no end test: a missing continuation record is a failure
    to.EntryRecord(record);
  }
  line.Clear();
  line.Add("  total pages:");
  base::NumberRoom room;
  line.Add(base::NumberTextIn(page_count, &room));
  to.EntryLine(line.view());
  return page_count;
}

}  // namespace database
