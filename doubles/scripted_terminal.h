// A terminal for tests: keys come from a script of bytes (as in headless mode: CR, LF or CR LF
// is Enter, 8 and 127 Backspace, 27 Esc), and each keyboard wait records the screen.
#ifndef QUORBIX_DOUBLES_SCRIPTED_TERMINAL_H_
#define QUORBIX_DOUBLES_SCRIPTED_TERMINAL_H_

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/screen_model.h"
#include "base/test_screen_rows.h"
#include "platform/terminal.h"

namespace doubles {

using base::ScreenModel;
using platform::Key;
using platform::Terminal;

class ScriptedTerminal : public Terminal {
 public:
  explicit ScriptedTerminal(std::string_view keys = "");
  void Type(std::string_view keys);        // more keys for the prompts and waits
  void PressDuringScan(std::string_view keys);  // keys the key test finds waiting

  void WaitBegins(const ScreenModel& screen) override;
  Key ReadKey(const ScreenModel& screen) override;  // throws EndOfInput when the script is done
  std::optional<Key> PollKey(const ScreenModel& screen) override;
  void Beep() override { ++beeps_; }

  // The screen at each wait, 25 rows of code page 437 bytes without trailing blanks.
  const std::vector<std::vector<std::string>>& waits() const { return waits_; }
  int beeps() const { return beeps_; }

 private:
  static void Decode(std::string_view bytes, std::deque<Key>* out);
  std::deque<Key> keys_;
  std::deque<Key> scan_keys_;
  std::vector<std::vector<std::string>> waits_;
  int beeps_ = 0;
};

}  // namespace doubles

#endif  // QUORBIX_DOUBLES_SCRIPTED_TERMINAL_H_
