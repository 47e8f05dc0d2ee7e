#include "searches/screen_sink.h"

#include <string>

#include "screen/console.h"

namespace searches {

void ScreenSink::FileStarted(const ScannedFile& file) {
  if (file.display == ScanDisplay::kProgress) {
    status_.ShowProgress(file.index);
  } else {
    status_.ShowMessage(" searching file " + std::string(file.code) + " ");
  }
}

// On the screen only, counted for the " more " prompt.
void ScreenSink::Listed(const database::Record&, std::string_view line) {
  screen::Console& console = output_.console();
  console.Write(line);
  console.LineEnd();
  output_.CountLine();
}

}  // namespace searches
