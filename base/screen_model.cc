#include "base/screen_model.h"

#include <algorithm>
#include <cstring>

namespace base {
namespace {

bool EndsRun(uint8_t b) { return b == 13 || b == 10 || b == 0; }

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t Word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

// A high bit for every byte below 14 (every byte that ends a run is), and none when there is
// none.
uint64_t BelowFourteen(uint64_t word) { return (word - 14 * kOnes) & ~word & kHighBits; }

// The number of bytes at the start of bytes[0, size) before the first one that ends a run.
// Eight at a time while none of the eight is below 14: result text holds such bytes seldom, so
// most of it is passed over by words, the last few bytes by the word that ends with them.
std::size_t OrdinaryRun(const uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i + 8 <= size) {
    if (BelowFourteen(Word(bytes + i)) == 0) {
      i += 8;
      continue;
    }
    for (const std::size_t stop = i + 8; i < stop; ++i) {
      if (EndsRun(bytes[i])) return i;
    }
  }
  if (i < size && size >= 8 && BelowFourteen(Word(bytes + size - 8)) == 0) return size;
  for (; i < size; ++i) {
    if (EndsRun(bytes[i])) return i;
  }
  return size;
}

// Copies n bytes (at most a row) without a library call for the few that a result line has:
// two overlapping moves of 8 or 16 bytes cover any length from 8 to 32.
void CopyCells(uint8_t* to, const uint8_t* from, std::size_t n) {
  if (n >= 16) {
    std::size_t i = 0;
    for (; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// n cells (at most a row) of one value, as CopyCells copies.
void FillCells(uint8_t* to, uint8_t value, std::size_t n) {
  const uint64_t word = kOnes * value;
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) std::memcpy(to + i, &word, 8);
    std::memcpy(to + n - 8, &word, 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = value;
  }
}

}  // namespace

ScreenModel::ScreenModel() { blank_attr_.fill(kAttrNormal); }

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

void ScreenModel::Fill(const uint8_t* bytes, int n) {
  const int stored = StoredRow(row_);
  const int from = col_ - 1;
  uint8_t* chars = &chars_[static_cast<std::size_t>(stored * kCols)];
  uint8_t* attrs = &attrs_[static_cast<std::size_t>(stored * kCols)];
  const int drawn = drawn_[stored];
  if (from > drawn) {  // the blanks before the text are drawn now
    std::memset(chars + drawn, ' ', static_cast<std::size_t>(from - drawn));
    std::memset(attrs + drawn, blank_attr_[stored], static_cast<std::size_t>(from - drawn));
  }
  CopyCells(chars + from, bytes, static_cast<std::size_t>(n));
  FillCells(attrs + from, attr_, static_cast<std::size_t>(n));
  drawn_[stored] = static_cast<uint8_t>(std::max(drawn, from + n));
  col_ += n;
  ++version_;
}

void ScreenModel::Put(uint8_t ch) {
  if (col_ > kCols) {
    if (row_ == kStatusRow) return;  // the status line never wraps: the rest is cut off
    LineEnd();                       // the deferred wrap of a full row
  }
  Fill(&ch, 1);
}

void ScreenModel::Write(std::string_view bytes) {
  const uint8_t* next = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* const end = next + bytes.size();
  while (next < end) {
    if (*next == 13 || *next == 10) {
      LineEnd();
      ++next;
      continue;
    }
    if (*next == 0) {
      ++next;
      continue;
    }
    if (col_ > kCols) {
      if (row_ == kStatusRow) return;  // the status line never wraps: the rest is cut off
      LineEnd();                       // the deferred wrap of a full row
    }
    // As many ordinary bytes as the row still has room for, in one go.
    const std::size_t room = static_cast<std::size_t>(kCols - col_ + 1);
    const std::size_t n = OrdinaryRun(next, std::min(room, static_cast<std::size_t>(end - next)));
    Fill(next, static_cast<int>(n));
    next += n;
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
  const int stored = StoredRow(row);
  drawn_[stored] = 0;
  blank_attr_[stored] = attr_;
}

void ScreenModel::ScrollText() {
  if (++top_ == kLastTextRow) top_ = 0;
  BlankRow(kLastTextRow);
  ++scrolls_;
}

void ScreenModel::ClearText() {
  top_ = 0;
  for (int row = 1; row <= kLastTextRow; ++row) BlankRow(row);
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
  const int stored = StoredRow(row);
  std::string text(kCols, ' ');
  std::memcpy(text.data(), &chars_[static_cast<std::size_t>(stored * kCols)], drawn_[stored]);
  return text;
}

}  // namespace base
