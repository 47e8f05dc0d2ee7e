/*
 * Carries out the keyboard prompts and the single-key waits. A prompt goes through ReadRawLine,
 * which writes the text, flushes the output file and edits a line; ReadItem and ReadNumber repeat
 * that until SplitItems, and for numbers ParseNumber, accept the answer. The flush must come
 * before the terminal is told of a wait, so that the file is up to date while the user looks at
 * the screen. The colour methods only set the attribute for later writing.
 */
#include "screen/console.h"

#include <cmath>
#include <cstdlib>

#include "screen/line_editor.h"

namespace screen {
namespace {

bool IsBlank(char c) { return c == ' '; }

}  // namespace

// On success there is at least one item, so an empty line gives one empty item. A quote counts
// only at the start of an item; further in, it is an ordinary character. On false, items may still
// hold those found before the bad one.
bool SplitItems(std::string_view line, std::vector<std::string>* items) {
  items->clear();
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string item;
    if (i < line.size() && line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {  // an unclosed quote runs to the end of the line
        item = std::string(line.substr(i + 1));
        i = line.size();
      } else {
        item = std::string(line.substr(i + 1, close - i - 1));
        i = close + 1;
        while (i < line.size() && IsBlank(line[i])) ++i;
        // Only spaces are skipped after the closing quote, so a tab there also makes the line
        // invalid.
        if (i < line.size() && line[i] != ',') return false;  // text after the closing quote
      }
    } else {
      const std::size_t comma = line.find(',', i);
      const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
      item = std::string(line.substr(i, end - i));
      while (!item.empty() && IsBlank(item.back())) item.pop_back();
      i = end;
    }
    items->push_back(std::move(item));
    if (i >= line.size()) return true;
    // A comma at the very end leaves i at the line's size, and the next round adds an empty item:
    // "a," gives "a" and "".
    ++i;  // the comma
  }
}

// Copies the number piece by piece into a form strtod reads, so what strtod would take beyond this
// grammar, such as hexadecimal or "inf", is refused first. value is written only when the result
// is true.
bool ParseNumber(std::string_view item, int* value) {
  std::size_t b = 0, e = item.size();
  while (b < e && (item[b] == ' ' || item[b] == '\t')) ++b;
  while (e > b && (item[e - 1] == ' ' || item[e - 1] == '\t')) --e;
  item = item.substr(b, e - b);
  if (item.empty()) {
    *value = 0;
    return true;
  }
  // [+|-] digits [. digits] [E|D [+|-] digits], at least one digit in the mantissa.
  std::string text;
  std::size_t i = 0;
  if (item[i] == '+' || item[i] == '-') text += item[i++];
  int mantissa_digits = 0;
  while (i < item.size() && item[i] >= '0' && item[i] <= '9') text += item[i++], ++mantissa_digits;
  if (i < item.size() && item[i] == '.') {
    text += item[i++];
    while (i < item.size() && item[i] >= '0' && item[i] <= '9') text += item[i++], ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < item.size() && (item[i] == 'E' || item[i] == 'e' || item[i] == 'D' || item[i] == 'd')) {
    // strtod does not know D as an exponent mark, so both letters become E.
    text += 'E';
    ++i;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) text += item[i++];
    int exponent_digits = 0;
    while (i < item.size() && item[i] >= '0' && item[i] <= '9') text += item[i++], ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != item.size()) return false;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  // Rounding comes before the range test, so 32767.4 is taken as 32767 while 32767.5 becomes 32768
  // and is refused.
  const double number = std::nearbyint(std::strtod(text.c_str(), nullptr));
  if (!(number >= -32768.0 && number <= 32767.0)) return false;  // does not fit 16 bits
  *value = static_cast<int>(number);
  return true;
}

Console::Console(base::ScreenModel& screen, platform::Terminal& terminal)
    : screen_(screen), terminal_(terminal) {}

uint8_t Console::normal_attr() const {
  return reverse_video_ ? base::kAttrInverse : base::kAttrNormal;
}
uint8_t Console::highlight_attr() const {
  return reverse_video_ ? base::kAttrNormal : base::kAttrInverse;
}
void Console::NormalColours() { screen_.SetAttr(normal_attr()); }
void Console::HighlightColours() { screen_.SetAttr(highlight_attr()); }
// The highlight pair with 128 added for blinking: 112 becomes 240, and in reverse video 7 becomes
// 135.
void Console::MoreColours() {
  screen_.SetAttr(reverse_video_ ? base::kAttrBlinkNormal : base::kAttrBlinkInverse);
}

void Console::SaveCursor() {
  saved_row_ = screen_.row();
  saved_col_ = screen_.col();
}

// The slot keeps its value, so a save can be restored repeatedly; before the first save it holds
// row 1, column 1.
void Console::RestoreCursor() {
  screen_.PlaceCursor(saved_row_, saved_col_);
}

// The prompt is written before WaitBegins, so the screen handed over there already shows it. A
// failure thrown by the flush leaves before any key is read.
std::string Console::ReadRawLine(std::string_view text, Form form) {
  screen_.Write(text);
  if (form == Form::kQuestion) screen_.Write("? ");
  FlushOutput(false);
  terminal_.WaitBegins(screen_);
  std::string line = screen::EditLine(screen_, terminal_);
  if (form != Form::kSameLine) screen_.LineEnd();
  return line;
}

namespace {
// Plain and question prompts have already ended their line, leaving the cursor in column 1; only a
// same-line prompt needs the extra line end.
void WriteRedo(base::ScreenModel& screen) {
  if (screen.col() != 1) screen.LineEnd();
  screen.Write(kRedo);
  screen.LineEnd();
}
}  // namespace

std::string Console::ReadItem(std::string_view text, Form form) {
  for (;;) {
    const std::string line = ReadRawLine(text, form);
    std::vector<std::string> items;
    if (SplitItems(line, &items) && items.size() <= 1) return items.empty() ? "" : items[0];
    WriteRedo(screen_);
  }
}

// A number outside 16 bits, such as 40000, is asked for again just as text is.
int Console::ReadNumber(std::string_view text, Form form) {
  for (;;) {
    const std::string line = ReadRawLine(text, form);
    std::vector<std::string> items;
    int value = 0;
    if (SplitItems(line, &items) && items.size() <= 1 &&
        ParseNumber(items.empty() ? "" : items[0], &value)) {
      return value;
    }
    WriteRedo(screen_);
  }
}

std::string Console::QuestionPrompt(std::string_view text) { return ReadItem(text, Form::kQuestion); }
std::string Console::PlainPrompt(std::string_view text) { return ReadItem(text, Form::kPlain); }
std::string Console::SameLinePrompt(std::string_view text) { return ReadItem(text, Form::kSameLine); }
int Console::PlainNumber(std::string_view text) { return ReadNumber(text, Form::kPlain); }
int Console::SameLineNumber(std::string_view text) { return ReadNumber(text, Form::kSameLine); }
std::string Console::WholeLine(std::string_view text) { return ReadRawLine(text, Form::kPlain); }

// Enter, Escape and Backspace come back as their control codes 13, 27 and 8, so callers compare
// one byte whatever the kind of key.
uint8_t Console::WaitKey() {
  FlushOutput(false);
  terminal_.WaitBegins(screen_);
  const platform::Key key = terminal_.ReadKey(screen_);
  switch (key.kind) {
    case platform::Key::Kind::kChar: return key.ch;
    case platform::Key::Kind::kEnter: return 13;
    case platform::Key::Kind::kEscape: return 27;
    case platform::Key::Kind::kBackspace: return 8;
    default: return 0;  // cursor and function keys continue like any other key
  }
}

bool Console::TakeWaitingKey() {
  // The poll comes first because its result decides whether the flush is forced.
  const bool key = terminal_.PollKey(screen_).has_value();
  FlushOutput(/*only_if_due=*/!key);  // after a key, the abort question follows
  return key;
}

int Console::KeyTestStride() const { return terminal_.KeyTestStride(); }

}  // namespace screen
