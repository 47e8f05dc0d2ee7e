/*
 * Checks which disk a file code belongs to, when a disk is asked for, and how DataFiles::Open
 * repeats the request until the file is there. DiskFixture joins the console, output and disk
 * prompter to a scripted DiskSwapTerminal, so a request is written to the screen model and then
 * waits for a scripted key. A test queues one Press for each request it expects, before making the
 * call. At the key the terminal records the screen and runs the queued action, which may put the
 * missing file in place. Afterwards the test compares the recorded screens, the disk state or the
 * thrown failure.
 */
#include "database/disk_volumes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/screen_model.h"
#include "database/data_files.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "database/test_data_dir.h"
#include "doubles/faulty_files.h"
#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "screen/disk_prompter.h"
#include "screen/output.h"

namespace database {
namespace {

TEST(DiskVolumesTest, AssignmentOfEveryFileCode) {
  struct Range {
    int disk_type;
    const char* first;
    const char* last;
    const char* disk;  // "" is the program disk
    int files;
  };
  // The ranges of each type add up to the same 155 files: 30 + 30 + 31 + 28 + 26 + 10 for type 1
  // and 60 + 59 + 36 for type 2. Disk 1 of type 2 holds what disks 1 and 2 of type 1 hold
  // together.
  const Range kRanges[] = {
      {1, "AAA", "COL", "1", 30}, {1, "COO", "HAM", "2", 30}, {1, "HAP", "MAG", "3", 31},
      {1, "MAR", "REC", "4", 28}, {1, "REY", "VIL", "5", 26}, {1, "WAL", "ZEH", "", 10},
      {2, "AAA", "HAM", "1", 60}, {2, "HAP", "REC", "2", 59}, {2, "REY", "ZEH", "", 36},
      {0, "AAA", "ZEH", "", 155},
  };
  const Tables tables("");
  for (const Range& r : kRanges) {
    int files = 0;
    for (int i = 0; i < kFileCount; ++i) {
      const std::string& code = tables.FileCode(i);
      // Codes are compared as text, and both ends belong to the range.
      if (code < r.first || code > r.last) continue;
      ++files;
      EXPECT_EQ(r.disk, AssignedDisk(r.disk_type, code)) << "type " << r.disk_type << " " << code;
    }
    // Without the count, a range in which no code was found would pass unnoticed.
    EXPECT_EQ(r.files, files) << "type " << r.disk_type << " from " << r.first;
  }
}

// A keyboard whose keys can change the world: each key first runs its action (inserting a
// disk, say), and the screen is recorded at each key.
class DiskSwapTerminal : public platform::Terminal {
 public:
  // Queues one key; nullptr stands for a key that changes nothing.
  void Press(std::function<void()> action) { actions_.push_back(std::move(action)); }
  void WaitBegins(const base::ScreenModel&) override {}
  platform::Key ReadKey(const base::ScreenModel& screen) override {
    // A request the test did not script ends in this exception instead of waiting for a key that
    // never comes.
    if (actions_.empty()) throw platform::EndOfInput{};
    // Recorded before the action runs, so the test sees the screen as the user would when pressing
    // the key.
    screens_.push_back(base::ScreenRows(screen));
    cursor_.push_back({screen.row(), screen.col()});
    // Taken out of the queue before it is run, so keys_left no longer counts it while it acts.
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
  // The order of these members matters: they are constructed in the order declared, and console,
  // output and prompter are each built from members above them.
  base::ScreenModel screen;
  DiskSwapTerminal terminal;
  doubles::RecordingPrinter printer;
  screen::Console console;
  screen::Output output;
  screen::ConsoleDiskPrompter prompter;
  DiskState state;
};

TEST(DiskVolumesTest, PromptIsHighlightedThenBlankedForTheNextLine) {
  DiskFixture f;
  f.screen.MoveTo(10, 1);
  // Gives the line counter a value other than 0, so that the check below can tell that the request
  // set it back.
  f.CountLines(13);
  f.terminal.Press(nullptr);
  SelectDisk(f.state, 1, 'B', "KOO", f.prompter);

  ASSERT_EQ(1u, f.terminal.screens().size());
  // The request has 26 characters up to "drive", yet the cursor stands in column 28: a blank
  // follows the text, which ScreenRows trims. That is why the colour check further down runs to
  // column 27.
  EXPECT_EQ(" insert disk 3 in B: drive", f.terminal.screens()[0][9]);
  // At the key the request stands in the highlight colours, the cursor after it.
  EXPECT_EQ((std::pair<int, int>(10, 28)), f.terminal.cursor()[0]);
  EXPECT_EQ("B:", f.state.drive_prefix);
  EXPECT_EQ("3", f.state.disk_needed);
  EXPECT_EQ(1, f.state.floppy_flag);
  EXPECT_EQ(0, f.line_counter());
  EXPECT_EQ("", base::ScreenRows(f.screen)[9]);
  EXPECT_EQ(10, f.screen.row());
  EXPECT_EQ(1, f.screen.col());
  for (int col = 1; col <= 27; ++col) {
    EXPECT_EQ(base::kAttrNormal, f.screen.At(10, col).attr) << col;
  }
  EXPECT_EQ(base::kAttrNormal, f.screen.attr());
}

TEST(DiskVolumesTest, PromptColoursFollowReverseVideo) {
  DiskFixture f;
  f.console.set_reverse_video(true);
  f.console.NormalColours();
  uint8_t attr_at_key = 0;
  // The attribute has to be read while the key is being pressed, since the request is already
  // blanked when SelectDisk returns. Column 2 holds its first letter.
  f.terminal.Press([&] { attr_at_key = f.screen.At(1, 2).attr; });
  SelectDisk(f.state, 2, 'A', "AAA", f.prompter);
  EXPECT_EQ(base::kAttrNormal, attr_at_key);  // highlight in reverse video
  EXPECT_EQ(base::kAttrInverse, f.screen.At(1, 2).attr);  // blanked in normal colours
}

TEST(DiskVolumesTest, SelectionAsksOnlyForAnotherDataDisk) {
  struct Step {
    int disk_type;
    const char* code;
    bool record_after;  // the search finished the file
    const char* prompt;  // "" for none
    const char* prefix;
    const char* disk_needed;
    int floppy_flag;
  };
  // The steps share one disk state, so their order matters: whether a step asks depends on what
  // earlier ones recorded. COO needs disk 2 but is not recorded, so COU asks for disk 2 again; COU
  // is recorded, so REC finds disk 2 in the drive although the disk type has changed.
  const Step kSteps[] = {
      {1, "KOO", true, " insert disk 3 in B: drive", "B:", "3", 1},
      {1, "HAP", true, "", "B:", "3", 1},   // same disk: no prompt
      {1, "MAG", true, "", "B:", "3", 1},
      {1, "WAL", true, "", "", "3", 0},     // program disk: kept disk needed, flag 0
      {1, "ZEH", false, "", "", "3", 0},
      {1, "COO", false, " insert disk 2 in B: drive", "B:", "2", 1},
      {1, "COU", true, " insert disk 2 in B: drive", "B:", "2", 1},  // COO was not recorded
      {2, "REC", true, "", "B:", "2", 1},    // disk 2 is recorded in the drive
      {2, "AAA", true, " insert disk 1 in B: drive", "B:", "1", 1},
      {2, "REY", true, "", "", "1", 0},
  };
  DiskFixture f;
  f.state.disk_in_drive = "";
  int prompts = 0;
  for (const Step& s : kSteps) {
    const std::string where = std::string("type ") + std::to_string(s.disk_type) + " " + s.code;
    // A key is queued only where a request is expected; keys_left then shows whether it was used.
    if (*s.prompt) f.terminal.Press(nullptr);
    // Also takes the cursor to 1,1, so that the request stands in the first row.
    f.screen.ClearAll();
    SelectDisk(f.state, s.disk_type, 'B', s.code, f.prompter);
    if (*s.prompt) {
      ++prompts;
      ASSERT_EQ(static_cast<std::size_t>(prompts), f.terminal.screens().size()) << where;
      EXPECT_EQ(s.prompt, f.terminal.screens().back()[0]) << where;
    }
    EXPECT_EQ(0u, f.terminal.keys_left()) << where;
    EXPECT_EQ(static_cast<std::size_t>(prompts), f.terminal.screens().size()) << where;
    EXPECT_EQ(s.prefix, f.state.drive_prefix) << where;
    EXPECT_EQ(s.disk_needed, f.state.disk_needed) << where;
    EXPECT_EQ(s.floppy_flag, f.state.floppy_flag) << where;
    if (s.record_after) RecordDisk(f.state);
  }
}

TEST(DiskVolumesTest, EmptiedDiskInDriveAsksAgain) {
  DiskFixture f;
  // The disk needed is already 3, so the request can only come from what is recorded as in the
  // drive.
  f.state.disk_needed = "3";
  f.state.disk_in_drive = "";  // as a reconfiguration leaves it
  f.terminal.Press(nullptr);
  SelectDisk(f.state, 1, 'A', "KOO", f.prompter);
  ASSERT_EQ(1u, f.terminal.screens().size());
  EXPECT_EQ(" insert disk 3 in A: drive", f.terminal.screens()[0][0]);
}

TEST(DiskVolumesTest, WrongDiskBringsThePromptAgainUntilTheFileIsThere) {
  TestDataDir disk;  // the medium in drive B
  platform::DriveMap drives;
  drives.Map('B', disk.path());
  platform::Files files(drives);
  DiskFixture f;
  DataFiles data(files, f.prompter);
  data.SetDisks(1, 'B');
  // Disk 1 is recorded while KOO needs disk 3, so the selection asks once before the first attempt
  // to open.
  data.disks().disk_in_drive = "1";
  f.terminal.Press(nullptr);                   // the disk selection: "insert disk 3"
  // This key leaves the file missing, so the second attempt fails as well and the request comes a
  // third time. The lines counted here must be gone from the counter at the end.
  f.terminal.Press([&] { f.CountLines(7); });  // the wrong disk again
  f.terminal.Press([&] { disk.Write("KOO", "KOOL,,,,\r\n"); });  // now the right one
  data.Open("KOO");

  EXPECT_EQ(3u, f.terminal.screens().size());
  for (const auto& rows : f.terminal.screens()) EXPECT_EQ(" insert disk 3 in B: drive", rows[0]);
  EXPECT_EQ(0, f.line_counter());
  ASSERT_TRUE(data.is_open());
  // Reading a record shows that the channel holds the file written at the third key.
  Record record;
  data.Read(&record);
  EXPECT_EQ("KOOL", record.surname);
}

TEST(DiskVolumesTest, RetryAsksEvenForTheDiskRecordedInTheDrive) {
  TestDataDir disk;
  platform::DriveMap drives;
  drives.Map('B', disk.path());
  platform::Files files(drives);
  DiskFixture f;
  DataFiles data(files, f.prompter);
  data.SetDisks(0, 'B');
  f.terminal.Press([&] { disk.Write("AAA", "A,,,,\r\n"); });
  // Disk 1 is both needed and recorded as in the drive, so the single request must come from the
  // failed opening and not from the selection.
  data.disks() = {"B:", "1", "1", 1};
  data.Open("AAA");
  EXPECT_EQ(1u, f.terminal.screens().size());
  EXPECT_TRUE(data.is_open());
}

TEST(DiskVolumesTest, MissingFileOffTheDataDisksIsThrown) {
  TestDataDir dir;
  platform::DriveMap drives;
  drives.Map('B', dir.path());
  platform::Files files(drives);
  DiskFixture f;
  DataFiles data(files, f.prompter);
  data.SetDisks(0, 'B');
  // Differs from the retry cases in its last value: with flag 0 the missing file is reported to
  // the caller at once. No key is queued, so a request would end in EndOfInput.
  data.disks() = {"B:", "5", "5", 0};  // flag 0: hard disk or program disk
  try {
    data.Open("WAL");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(53, failure.code);
    EXPECT_EQ(platform::Operation::kDataFileOpen, failure.operation);
  }
  EXPECT_TRUE(f.terminal.screens().empty());
}

TEST(DiskVolumesTest, OtherFailuresOnADataDiskAreThrown) {
  TestDataDir dir;
  dir.Write("KOO", "K,,,,\r\n");
  platform::DriveMap drives;
  drives.Map('B', dir.path());
  doubles::FaultyFiles files(drives);
  // Makes opening KOO fail with code 57 although the file exists.
  files.faults().rules.push_back({doubles::FaultPlan::Op::kOpen, "KOO", 57});
  DiskFixture f;
  DataFiles data(files, f.prompter);
  data.SetDisks(0, 'B');
  // The flag is 1, as in the retry case, so the failure's code alone decides that no disk is asked
  // for.
  data.disks() = {"B:", "3", "3", 1};
  try {
    data.Open("KOO");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(57, failure.code);
    EXPECT_EQ(platform::Operation::kDataFileOpen, failure.operation);
  }
  EXPECT_TRUE(f.terminal.screens().empty());
}

}  // namespace
}  // namespace database
