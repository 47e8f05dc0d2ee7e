// Editing one typed line at the cursor: printable keys insert, Backspace and Delete remove,
// Left/Right/Home/End move. The text wraps like any screen text. Enter ends the line.
#ifndef QUORBIX_SCREEN_LINE_EDITOR_H_
#define QUORBIX_SCREEN_LINE_EDITOR_H_

#include <cstddef>
#include <string>

namespace base {
class ScreenModel;
}  // namespace base
namespace platform {
class Terminal;
}  // namespace platform

namespace screen {

constexpr std::size_t kMaxLineLength = 255;  // as the PC's line input: further keys are refused

// Reads one line with echo at the cursor; on Enter the cursor stands just after the text and
// the bytes (code page 437) are returned. Other control keys are ignored.
std::string EditLine(base::ScreenModel& screen, platform::Terminal& terminal);

}  // namespace screen

#endif  // QUORBIX_SCREEN_LINE_EDITOR_H_
