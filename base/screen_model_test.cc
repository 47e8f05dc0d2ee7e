/*
 * Checks ScreenModel in two ways: five short tests pin single rules, and a long random test
 * compares it with ReferenceScreen, a plain grid with no ring of rows and no blanks left undrawn.
 * The random test sends every step to both and then compares cursor, cells and row texts, so the
 * two must get the same calls in the same order. The short tests mostly read rows through
 * ScreenRows, where row n is element n - 1 and trailing blanks are gone.
 */
#include "base/screen_model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/test_screen_rows.h"

namespace base {
namespace {

TEST(ScreenModelTest, LineEndOnRow24ScrollsRowsOneTo24Only) {
  ScreenModel screen;
  screen.MoveTo(25, 1);
  screen.Write("status");
  screen.MoveTo(1, 1);
  for (int i = 1; i <= 30; ++i) {
    screen.Write("line " + std::to_string(i));
    screen.LineEnd();
  }
  const std::vector<std::string> rows = ScreenRows(screen);
  EXPECT_EQ("line 8", rows[0]);
  EXPECT_EQ("line 30", rows[22]);
  EXPECT_EQ("", rows[23]);
  EXPECT_EQ("status", rows[24]);
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(7u, screen.scrolls());
}

TEST(ScreenModelTest, AFullRowWrapsOnlyAtTheNextCharacter) {
  ScreenModel screen;
  screen.MoveTo(24, 1);
  screen.Write(std::string(80, 'a'));
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(81, screen.col());
  EXPECT_EQ(0u, screen.scrolls());
  // The pending wrap is carried out before "b" is placed: the line end on row 24 scrolls, the 80
  // letters move up to row 23 and "b" starts row 24.
  screen.Write("b");
  EXPECT_EQ(1u, screen.scrolls());
  EXPECT_EQ("b", ScreenRows(screen)[23]);
  EXPECT_EQ(std::string(80, 'a'), ScreenRows(screen)[22]);
}

TEST(ScreenModelTest, TheStatusRowNeverWrapsOrScrolls) {
  ScreenModel screen;
  screen.MoveTo(25, 75);
  screen.Write("0123456789");
  EXPECT_EQ("012345", ScreenRows(screen)[24].substr(74));  // columns 75 to 80
  EXPECT_EQ(0u, screen.scrolls());
  screen.LineEnd();
  EXPECT_EQ(25, screen.row());
}

TEST(ScreenModelTest, ClearsKeepOrBlankTheStatusRowInTheCurrentColours) {
  ScreenModel screen;
  screen.MoveTo(25, 1);
  screen.Write("status");
  screen.MoveTo(3, 3);
  screen.Write("text");
  screen.SetAttr(kAttrInverse);
  screen.ClearText();
  EXPECT_EQ("status", ScreenRows(screen)[24]);
  EXPECT_EQ("", ScreenRows(screen)[2]);
  EXPECT_EQ(kAttrInverse, screen.At(3, 3).attr);
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(1, screen.col());
  screen.ClearAll();
  EXPECT_EQ("", ScreenRows(screen)[24]);
  // Nothing was written to this cell, so its colour can only come from the clear.
  EXPECT_EQ(kAttrInverse, screen.At(25, 80).attr);
}

TEST(ScreenModelTest, ControlBytesAndColours) {
  ScreenModel screen;
  // The length is passed because a string made from the literal alone would end at byte 0 and lose
  // the "d".
  screen.Write(std::string("a\rb\nc\0d", 7));
  const std::vector<std::string> rows = ScreenRows(screen);
  EXPECT_EQ("a", rows[0]);
  EXPECT_EQ("b", rows[1]);
  EXPECT_EQ("cd", rows[2]);  // byte 0 shows nothing
  // Foreground 16 is colour 0 blinking: 128 for the blink plus 7 * 16 for the background is 240.
  // Below, 23 on 0 gives 128 + 7 = 135.
  screen.SetColours(16, 7);
  EXPECT_EQ(kAttrBlinkInverse, screen.attr());
  screen.SetColours(23, 0);
  EXPECT_EQ(kAttrBlinkNormal, screen.attr());
  screen.MoveTo(99, -4);
  EXPECT_EQ(25, screen.row());
  EXPECT_EQ(1, screen.col());
}

// The screen as a plain grid of cells, every write and every scroll cell by cell: what the
// model must show, however it stores its rows.
class ReferenceScreen {
 public:
  ReferenceScreen() { cells_.fill(Cell{}); }
  void MoveTo(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    col_ = std::clamp(col, 1, kCols);
  }
  void PlaceCursor(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    col_ = std::clamp(col, 1, kCols + 1);
  }
  void SetAttr(uint8_t attr) { attr_ = attr; }
  void Write(const std::string& bytes) {
    for (char c : bytes) {
      const uint8_t b = static_cast<uint8_t>(c);
      if (b == 13 || b == 10) {
        LineEnd();
      } else if (b != 0) {
        // Returning drops the whole rest of the text, later line ends included: with row 25 full,
        // "x" followed by byte 13 leaves the cursor at column 81. A line end that comes before the
        // "x" is still obeyed and takes the cursor back to column 1.
        if (col_ > kCols && row_ == kStatusRow) return;  // the rest of the text is cut off
        Put(b);
      }
    }
  }
  void Put(uint8_t ch) {
    if (col_ > kCols) {
      if (row_ == kStatusRow) return;
      LineEnd();
    }
    // A write into column 80 leaves col_ at 81, which is how the pending wrap is remembered.
    cells_[Index(row_, col_++)] = Cell{ch, attr_};
  }
  void LineEnd() {
    col_ = 1;
    if (row_ == kLastTextRow) {
      // Goes from row 1 downwards so that each row is copied before it is overwritten. Row 24 has
      // no text row below it and is blanked in the current attribute.
      for (int r = 1; r < kLastTextRow; ++r)
        for (int c = 1; c <= kCols; ++c) cells_[Index(r, c)] = cells_[Index(r + 1, c)];
      for (int c = 1; c <= kCols; ++c) cells_[Index(kLastTextRow, c)] = Cell{' ', attr_};
    } else if (row_ != kStatusRow) {
      ++row_;
    }
  }
  void Clear(int last_row) {
    for (int r = 1; r <= last_row; ++r)
      for (int c = 1; c <= kCols; ++c) cells_[Index(r, c)] = Cell{' ', attr_};
    row_ = col_ = 1;
  }
  Cell At(int row, int col) const { return cells_[Index(row, col)]; }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  static std::size_t Index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kCols + col - 1);
  }
  std::array<Cell, kRows * kCols> cells_;
  int row_ = 1;
  int col_ = 1;
  uint8_t attr_ = kAttrNormal;
};

// Random writes (long and short, with line ends and bytes 0), cursor moves anywhere, colour
// changes, scrolls and clears: every cell, every row's text and the cursor as the reference
// has them after each step.
TEST(ScreenModelTest, EveryCellAsAPlainGridHasItAfterRandomSteps) {
  // The seed is fixed, so the step number in a failure message leads to the same case on every
  // run.
  std::mt19937 rng(2026);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const uint8_t attrs[] = {kAttrNormal, kAttrInverse, kAttrBlinkInverse, kAttrBlinkNormal};
  ScreenModel model;
  ReferenceScreen reference;
  for (int step = 0; step < 4000; ++step) {
    const int op = below(10);
    std::string what;
    if (op <= 3) {
      std::string bytes;
      // One write in four may have up to 199 bytes, enough to cross more than one row end in a
      // single call; the others have at most 11.
      const int length = below(4) == 0 ? below(200) : below(12);
      for (int i = 0; i < length; ++i) {
        const int kind = below(20);
        // Bytes below 14 other than the three that end a run are glyphs like any other.
        bytes += kind == 0 ? '\r' : kind == 1 ? '\n' : kind == 2 ? '\0'
                 : kind == 3 ? static_cast<char>(1 + below(14)) : static_cast<char>(1 + below(255));
      }
      model.Write(bytes);
      reference.Write(bytes);
      what = "write of " + std::to_string(bytes.size()) + " bytes";
    } else if (op == 4) {
      // Rows 0 to 26 and columns 0 to 82 go past both limits, so the clamping is compared too.
      const int row = below(27), col = below(83);
      model.MoveTo(row, col);
      reference.MoveTo(row, col);
      what = "move";
    } else if (op == 5) {
      // Column 81 is among the choices, which sets up a pending wrap on a row that need not be
      // full.
      const int row = 1 + below(25), col = 1 + below(81);
      model.PlaceCursor(row, col);
      reference.PlaceCursor(row, col);
      what = "place";
    } else if (op == 6) {
      const uint8_t attr = attrs[below(4)];
      model.SetAttr(attr);
      reference.SetAttr(attr);
      what = "colour";
    } else if (op == 7) {
      const uint8_t ch = static_cast<uint8_t>(below(256));
      model.Put(ch);
      reference.Put(ch);
      what = "put";
    } else if (op == 8) {
      // Makes 1 to 30 line ends; from row 24, 24 of them already take the ring of text rows once
      // round.
      for (int i = below(30); i >= 0; --i) {
        model.LineEnd();
        reference.LineEnd();
      }
      what = "line ends";
    } else {
      const bool all = below(3) == 0;
      if (all) {
        model.ClearAll();
      } else {
        model.ClearText();
      }
      reference.Clear(all ? kRows : kLastTextRow);
      what = all ? "clear all" : "clear text";
    }
    ASSERT_EQ(reference.row(), model.row()) << "step " << step << ", " << what;
    ASSERT_EQ(reference.col(), model.col()) << "step " << step << ", " << what;
    for (int row = 1; row <= kRows; ++row) {
      // Built from the reference's cells, so that RowText is checked apart from At, also where a
      // row's blanks are not drawn.
      std::string text(kCols, ' ');
      for (int col = 1; col <= kCols; ++col) {
        const Cell want = reference.At(row, col);
        const Cell got = model.At(row, col);
        ASSERT_EQ(want.ch, got.ch) << "step " << step << ", " << what << ", " << row << "," << col;
        ASSERT_EQ(want.attr, got.attr) << "step " << step << ", " << what << ", " << row << "," << col;
        text[static_cast<std::size_t>(col - 1)] = static_cast<char>(want.ch);
      }
      ASSERT_EQ(text, model.RowText(row)) << "step " << step << ", " << what << ", row " << row;
    }
  }
}

}  // namespace
}  // namespace base
