// The 80x25 text screen the program writes to: code page 437 bytes with PC attributes. The
// terminal backends only read and render it.
#ifndef QUORBIX_BASE_SCREEN_MODEL_H_
#define QUORBIX_BASE_SCREEN_MODEL_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kStatusRow = 25;   // the status line: reached only by MoveTo, never scrolled
constexpr int kLastTextRow = 24;  // rows 1 to 24 scroll

// Attribute byte as on a PC: bit 7 blink, bits 6-4 background, bits 3-0 foreground.
constexpr uint8_t kAttrNormal = 7;       // grey on black
constexpr uint8_t kAttrInverse = 112;    // black on grey
constexpr uint8_t kAttrBlinkInverse = 240;
constexpr uint8_t kAttrBlinkNormal = 135;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = kAttrNormal;
};

class ScreenModel {
 public:
  ScreenModel();

  // REQUIRES nothing: positions are clamped to 1..25 and 1..80.
  void MoveTo(int row, int col);
  // As MoveTo, but column 81 (a full row whose wrap is pending) is kept: restores a saved cursor.
  void PlaceCursor(int row, int col);
  int row() const { return row_; }
  // 1..80, or 81 after a write into column 80 (the wrap is deferred to the next character, so
  // that a row can be filled to its last cell without scrolling).
  int col() const { return col_; }

  void SetAttr(uint8_t attr) { attr_ = attr; }
  uint8_t attr() const { return attr_; }
  // PC colour numbers: foreground 0-15, 16-31 the blinking forms; background 0-7.
  void SetColours(int foreground, int background);

  // Writes bytes at the cursor in the current attribute. A row that runs out continues on the
  // next one, except row 25, where what does not fit is cut off. Bytes 13 and 10 each end the
  // line; byte 0 shows nothing and does not move.
  void Write(std::string_view bytes);
  void Put(uint8_t ch);  // one byte, any value, shown as its glyph (no control meaning)
  // Cursor to column 1 of the next row; on row 24 rows 1 to 24 scroll up by one. On row 25 the
  // cursor goes to column 1 of row 25.
  void LineEnd();

  void ClearText();  // rows 1 to 24 blank in the current attribute; cursor to 1,1
  void ClearAll();   // and row 25 as well

  // REQUIRES: 1 <= row <= 25, 1 <= col <= 80
  Cell At(int row, int col) const {
    const int stored = StoredRow(row);
    const int i = col - 1;
    if (i >= drawn_[stored]) return Cell{' ', blank_attr_[stored]};
    const std::size_t at = static_cast<std::size_t>(stored * kCols + i);
    return Cell{chars_[at], attrs_[at]};
  }
  std::string RowText(int row) const;  // the 80 bytes of a row

  // Grows on every change; backends compare it to skip redundant renders.
  uint64_t version() const { return version_; }
  // Grows by one for every scroll of rows 1 to 24; the line editor uses it to follow its text.
  uint64_t scrolls() const { return scrolls_; }

 private:
  // Rows 1 to 24 are a ring: top_ is the stored row that shows as row 1, so a scroll moves
  // top_ and blanks one row instead of copying 23. Row 25 is always the last stored row.
  int StoredRow(int row) const {
    if (row == kStatusRow) return kStatusRow - 1;
    const int stored = row - 1 + top_;
    return stored < kLastTextRow ? stored : stored - kLastTextRow;
  }
  // Writes n ordinary bytes at the cursor, all on the cursor's row (n fits the row).
  void Fill(const uint8_t* bytes, int n);
  void ScrollText();
  void BlankRow(int row);

  // Characters and attributes apart, so that a run of text is two block copies. A stored row
  // holds drawn_ cells; the rest of it are blanks in blank_attr_, drawn only when the row is
  // read or written beyond them: blanking a row (a scroll, a clear) touches no cell.
  std::array<uint8_t, kRows * kCols> chars_{};
  std::array<uint8_t, kRows * kCols> attrs_{};
  std::array<uint8_t, kRows> drawn_{};
  std::array<uint8_t, kRows> blank_attr_{};
  int top_ = 0;
  int row_ = 1;
  int col_ = 1;
  uint8_t attr_ = kAttrNormal;
  uint64_t version_ = 0;
  uint64_t scrolls_ = 0;
};

}  // namespace base

#endif  // QUORBIX_BASE_SCREEN_MODEL_H_
