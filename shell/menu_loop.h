// The main menu loop: its head resets the per-command state and redraws everything, then one
// command runs. Every command, and every abandoned one, comes back here; failures are caught
// here and go to the recovery.
#ifndef QUORBIX_SHELL_MENU_LOOP_H_
#define QUORBIX_SHELL_MENU_LOOP_H_

#include <string>

namespace shell {

struct Session;

// Runs until "X", the end of keyboard input, a terminating signal or a fatal failure; returns
// the exit status.
int RunMainMenu(Session& session);

// The output switches of a selection: "P" or "F" at position 2 or later.
struct SelectionSwitches {
  bool printer = false;
  bool file = false;
};
SelectionSwitches SwitchesOf(const std::string& selection);

enum class Command { kName, kLeadingLetters, kPhonetic, kCountry, kExtract, kReconfigure,
                     kHelp, kExit, kNone };
Command CommandOf(const std::string& selection);

}  // namespace shell

#endif  // QUORBIX_SHELL_MENU_LOOP_H_
