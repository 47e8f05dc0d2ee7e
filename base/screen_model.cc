#include "base/screen_model.h"

#include <algorithm>

namespace base {

ScreenModel::ScreenModel() { cells_.fill(Cell{}); }

void ScreenModel::MoveTo(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  ++version_;
}

void ScreenModel::PlaceCursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols + 1);
  ++version_;
}

void ScreenModel::SetColours(int foreground, int background) {
  foreground = std::clamp(foreground, 0, 31);
  background = std::clamp(background, 0, 7);
  uint8_t attr = static_cast<uint8_t>((background << 4) | (foreground & 15));
  if (foreground >= 16) attr |= 0x80;
  attr_ = attr;
}

void ScreenModel::Put(uint8_t ch) {
  if (col_ > kCols) {
    if (row_ == kStatusRow) return;  // the status line never wraps: the rest is cut off
    LineEnd();                       // the deferred wrap of a full row
  }
  cells_[Index(row_, col_)] = Cell{ch, attr_};
  ++col_;
  ++version_;
}

void ScreenModel::Write(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == 13 || b == 10) {
      LineEnd();
      ++i;
      continue;
    }
    if (b == 0) {
      ++i;
      continue;
    }
    if (col_ > kCols) {
      if (row_ == kStatusRow) return;  // the status line never wraps: the rest is cut off
      LineEnd();                       // the deferred wrap of a full row
    }
    // As many ordinary bytes as the row still has room for, in one go.
    Cell* cell = &cells_[Index(row_, col_)];
    const int room = kCols - col_ + 1;
    int n = 0;
    while (n < room && i < bytes.size()) {
      const uint8_t c = static_cast<uint8_t>(bytes[i]);
      if (c == 13 || c == 10 || c == 0) break;
      cell[n++] = Cell{c, attr_};
      ++i;
    }
    col_ += n;
    ++version_;
  }
}

void ScreenModel::LineEnd() {
  col_ = 1;
  if (row_ == kStatusRow) {
    // Row 25 lies outside the scrolling area: a line end there only returns to column 1.
  } else if (row_ == kLastTextRow) {
    ScrollText();
  } else {
    ++row_;
  }
  ++version_;
}

void ScreenModel::BlankRow(int row) {
  Cell* first = &cells_[Index(row, 1)];
  std::fill(first, first + kCols, Cell{' ', attr_});
}

void ScreenModel::ScrollText() {
  top_ = (top_ + 1) % kLastTextRow;
  BlankRow(kLastTextRow);
  ++scrolls_;
}

void ScreenModel::ClearText() {
  std::fill(cells_.begin(), cells_.begin() + kLastTextRow * kCols, Cell{' ', attr_});
  top_ = 0;
  row_ = 1;
  col_ = 1;
  ++version_;
}

void ScreenModel::ClearAll() {
  ClearText();
  BlankRow(kStatusRow);
}

std::string ScreenModel::RowText(int row) const {
  row = std::clamp(row, 1, kRows);
  std::string text(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) text[c - 1] = static_cast<char>(At(row, c).ch);
  return text;
}

}  // namespace base
