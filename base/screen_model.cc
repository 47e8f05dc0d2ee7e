#include "base/screen_model.h"

#include <algorithm>
#include <cstring>

namespace base {
namespace {

bool EndsRun(uint8_t b) { return b == 13 || b == 10 || b == 0; }

// The number of bytes at the start of bytes[0, size) before the first one that ends a run.
// Eight at a time while none of the eight is below 14 (every byte that ends a run is): result
// text holds such bytes seldom, so most of it is passed over by words.
std::size_t OrdinaryRun(const uint8_t* bytes, std::size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  std::size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      // A high bit for every byte below 14 (and none when there is none).
      if (((word - 14 * kOnes) & ~word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    for (const std::size_t stop = std::min(size, i + 8); i < stop; ++i) {
      if (EndsRun(bytes[i])) return i;
    }
  }
  return size;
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
  std::memcpy(chars + from, bytes, static_cast<std::size_t>(n));
  std::memset(attrs + from, attr_, static_cast<std::size_t>(n));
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
  top_ = (top_ + 1) % kLastTextRow;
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
