#include "screen/line_editor.h"

#include <algorithm>
#include <cstdint>

#include "base/screen_model.h"
#include "platform/terminal.h"

namespace screen {
namespace {

// The line on the screen: where it starts (column 81 when the prompt filled its row) and what
// it holds. The start row moves up with every scroll the echo causes.
struct EchoedLine {
  int start_row;
  int start_col;
  std::string text;
  std::size_t pos = 0;  // the edit position, 0..text.size()
};

// Writes the text from its start and blanks the cells of `removed` characters after it.
void Redraw(base::ScreenModel& screen, EchoedLine& line, std::size_t removed) {
  const uint64_t scrolls_before = screen.scrolls();
  screen.PlaceCursor(line.start_row, line.start_col);
  for (char c : line.text) screen.Put(static_cast<uint8_t>(c));
  for (std::size_t i = 0; i < removed; ++i) screen.Put(' ');
  line.start_row -= static_cast<int>(screen.scrolls() - scrolls_before);
}

// The cursor at the edit position: on the character there, or just after the last one (column
// 81 of its row when that was column 80, as the screen leaves it after writing).
void PlaceEditCursor(base::ScreenModel& screen, const EchoedLine& line, std::size_t pos) {
  if (pos < line.text.size()) {
    const int offset = line.start_col - 1 + static_cast<int>(pos);
    screen.PlaceCursor(line.start_row + offset / base::kCols, offset % base::kCols + 1);
  } else if (pos == 0) {
    screen.PlaceCursor(line.start_row, line.start_col);
  } else {
    const int offset = line.start_col - 1 + static_cast<int>(pos) - 1;  // the last character
    screen.PlaceCursor(line.start_row + offset / base::kCols, offset % base::kCols + 2);
  }
}

}  // namespace

std::string EditLine(base::ScreenModel& screen, platform::Terminal& terminal) {
  EchoedLine line{screen.row(), screen.col(), {}};
  for (;;) {
    const platform::Key key = terminal.ReadKey(screen);
    std::size_t removed = 0;
    bool changed = false;
    switch (key.kind) {
      case platform::Key::Kind::kEnter:
        PlaceEditCursor(screen, line, line.text.size());
        return line.text;
      case platform::Key::Kind::kChar:
        if (key.ch < 32) break;  // control bytes are no part of a typed line
        if (line.text.size() >= kMaxLineLength) {
          terminal.Beep();
          break;
        }
        line.text.insert(line.pos, 1, static_cast<char>(key.ch));
        ++line.pos;
        changed = true;
        break;
      case platform::Key::Kind::kBackspace:
        if (line.pos == 0) break;
        line.text.erase(--line.pos, 1);
        removed = 1;
        changed = true;
        break;
      case platform::Key::Kind::kDelete:
        if (line.pos == line.text.size()) break;
        line.text.erase(line.pos, 1);
        removed = 1;
        changed = true;
        break;
      case platform::Key::Kind::kEscape:
        removed = line.text.size();
        line.text.clear();
        line.pos = 0;
        changed = true;
        break;
      case platform::Key::Kind::kLeft:
        if (line.pos > 0) --line.pos;
        break;
      case platform::Key::Kind::kRight:
        line.pos = std::min(line.pos + 1, line.text.size());
        break;
      case platform::Key::Kind::kHome:
        line.pos = 0;
        break;
      case platform::Key::Kind::kEnd:
        line.pos = line.text.size();
        break;
      case platform::Key::Kind::kExtended:
        break;
    }
    if (changed) Redraw(screen, line, removed);
    PlaceEditCursor(screen, line, line.pos);
  }
}

}  // namespace screen
