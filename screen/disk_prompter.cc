/*
 * Shows a one-line disk request at the cursor, waits for a key, then wipes the request so that its
 * row can be written again.
 */
#include "screen/disk_prompter.h"

#include <string>

#include "screen/console.h"
#include "screen/output.h"

namespace screen {
namespace {
constexpr int kPromptLength = 27;  // " insert disk N in X: drive " with a one-digit disk
}  // namespace

void ConsoleDiskPrompter::AskForDisk(int disk, char drive_letter) {
  Console& console = output_.console();
  console.SaveCursor();
  // Read before the prompt is written, since the blanking below has to return to this row.
  const int row = console.screen().row();
  console.HighlightColours();
  console.Write(" insert disk " + std::to_string(disk) + " in " + std::string(1, drive_letter) +
                ": drive ");
  console.NormalColours();
  console.WaitKey();
  output_.StartPage();
  console.MoveTo(row, 1);
  console.Write(std::string(kPromptLength, ' '));
  console.MoveTo(row, 1);
}

}  // namespace screen
