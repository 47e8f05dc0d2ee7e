// Editing one typed line at the cursor: printable keys insert, Backspace and Delete remove,
// Left/Right/Home/End move. The text wraps like any screen text. Enter ends the line.
#ifndef QUORBIX_PLATFORM_LINE_EDITOR_H_
#define QUORBIX_PLATFORM_LINE_EDITOR_H_

#include <cstddef>
#include <string>

namespace platform {

class ScreenModel;
class Terminal;

constexpr std::size_t kMaxLineLength = 255;  // as the PC's line input: further keys are refused

// Reads one line with echo at the cursor; on Enter the cursor stands just after the text and
// the bytes (code page 437) are returned. Other control keys are ignored.
std::string EditLine(ScreenModel& screen, Terminal& terminal);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_LINE_EDITOR_H_
