// The title screen (rows 2 to 9) and the one-letter menu (rows 12 to 23).
#ifndef QUORBIX_SHELL_TITLE_SCREEN_H_
#define QUORBIX_SHELL_TITLE_SCREEN_H_

#include <string>

namespace screen {
class Console;
}

namespace shell {

// Draws on the cleared screen; leaves the normal colours selected.
void DrawTitleScreen(screen::Console& console, const std::string& cover_name,
                     const std::string& edition_label);
// Rows 12 to 22; leaves the cursor at row 23, column 1, where " selection: " follows.
void DrawMenu(screen::Console& console);

}  // namespace shell

#endif  // QUORBIX_SHELL_TITLE_SCREEN_H_
