#include "quorbix_db/text_answers.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "base/text.h"
#include "searches/country_request.h"
#include "searches/year_distribution.h"

namespace dbtools {

TextAnswers::TextAnswers(std::ostream& out, bool cp437, const database::Tables& tables,
                         std::string country_code)
    : StreamSink(out), cp437_(cp437), tables_(tables), country_code_(std::move(country_code)) {}

// In UTF-8 the lines and their CR LF are read as a text file's lines are: each part up to a
// byte 10, a CR just before that byte dropped. A CR that ends a piece waits for what follows.
void TextAnswers::WritePiece(std::string_view piece) {
  if (cp437_) {
    out().write(piece.data(), static_cast<std::streamsize>(piece.size()));
    return;
  }
  text_.clear();
  const std::size_t size = piece.size();
  // Most pieces hold no CR or LF: converted whole.
  if (!held_cr_ && std::memchr(piece.data(), '\r', size) == nullptr &&
      std::memchr(piece.data(), '\n', size) == nullptr) {
    base::AppendCp437AsUtf8(piece, &text_);
    out().write(text_.data(), static_cast<std::streamsize>(text_.size()));
    return;
  }
  for (std::size_t start = 0; start < size;) {
    if (held_cr_) {
      held_cr_ = false;
      if (piece[start] != '\n') base::AppendCp437AsUtf8("\r", &text_);
    }
    // The run of bytes up to the next CR or LF, converted at once.
    std::size_t stop = start;
    while (stop < size && piece[stop] != '\r' && piece[stop] != '\n') ++stop;
    base::AppendCp437AsUtf8(piece.substr(start, stop - start), &text_);
    if (stop == size) break;
    if (piece[stop] == '\r') {
      held_cr_ = true;
    } else {
      text_ += '\n';
    }
    start = stop + 1;
  }
  out().write(text_.data(), static_cast<std::streamsize>(text_.size()));
}

// The CR LF after a line: in UTF-8 a LF, the CR dropped; a CR that ended the line stays.
void TextAnswers::EndLine() {
  if (cp437_) {
    out().write("\r\n", 2);
    return;
  }
  if (held_cr_) {
    held_cr_ = false;
    text_.clear();
    base::AppendCp437AsUtf8("\r", &text_);
    out().write(text_.data(), static_cast<std::streamsize>(text_.size()));
  }
  out().put('\n');
}

void TextAnswers::Totals(const searches::SearchTotals& totals) {
  if (totals.country == nullptr) return;
  if (totals.country->grand_total > 0) {
    Write("  grand total:" + base::NumberText(totals.country->grand_total));
  }
  for (const std::string& line : searches::YearTableLines(tables_, country_code_, *totals.country)) {
    Write(line);
  }
}

}  // namespace dbtools
