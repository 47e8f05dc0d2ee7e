// For the disk tests: a keyboard whose keys can change the world, and the console, output and
// disk prompter around it.
#ifndef QUORBIX_SEARCHES_TEST_DISK_FIXTURE_H_
#define QUORBIX_SEARCHES_TEST_DISK_FIXTURE_H_

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/screen_model.h"
#include "base/test_screen_rows.h"
#include "database/disk_volumes.h"
#include "doubles/recording_printer.h"
#include "platform/errors.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "screen/output.h"
#include "searches/search_parts.h"

namespace database {

// A keyboard whose keys can change the world: each key first runs its action (inserting a
// disk, say), and the screen is recorded at each key.
class DiskSwapTerminal : public platform::Terminal {
 public:
  void Press(std::function<void()> action) { actions_.push_back(std::move(action)); }
  void WaitBegins(const base::ScreenModel&) override {}
  platform::Key ReadKey(const base::ScreenModel& screen) override {
    if (actions_.empty()) throw platform::EndOfInput{};
    screens_.push_back(base::ScreenRows(screen));
    cursor_.push_back({screen.row(), screen.col()});
    std::function<void()> action = std::move(actions_.front());
    actions_.erase(actions_.begin());
    if (action) action();
    return platform::Key{platform::Key::Kind::kChar, 'x'};
  }
  std::optional<platform::Key> PollKey(const base::ScreenModel&) override {
    return std::nullopt;
  }
  void Beep() override {}

  const std::vector<std::vector<std::string>>& screens() const { return screens_; }
  const std::vector<std::pair<int, int>>& cursor() const { return cursor_; }
  std::size_t keys_left() const { return actions_.size(); }

 private:
  std::vector<std::function<void()>> actions_;
  std::vector<std::vector<std::string>> screens_;
  std::vector<std::pair<int, int>> cursor_;
};

struct DiskFixture {
  DiskFixture() : console(screen, terminal), output(console, printer), prompter(output) {}
  void CountLines(int n) {
    for (int i = 0; i < n; ++i) output.CountLine();
  }
  int line_counter() const { return output.paging().line_counter; }
  base::ScreenModel screen;
  DiskSwapTerminal terminal;
  doubles::RecordingPrinter printer;
  screen::Console console;
  screen::Output output;
  searches::ScreenDiskPrompter prompter;
  DiskState state;
};

}  // namespace database

#endif  // QUORBIX_SEARCHES_TEST_DISK_FIXTURE_H_
