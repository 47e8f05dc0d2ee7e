// The disk selection of the floppy configurations with the disk prompt on the screen.
#include "database/disk_volumes.h"

#include <string>

#include <gtest/gtest.h>

#include "base/screen_model.h"
#include "database/tables.h"
#include "searches/test_disk_fixture.h"

namespace database {
namespace {

TEST(DiskVolumesTest, PromptIsHighlightedThenBlankedForTheNextLine) {
  DiskFixture f;
  f.screen.MoveTo(10, 1);
  f.CountLines(13);
  // The key is queued beforehand because SelectDisk waits for it inside the call; nullptr means
  // nothing else happens at the key.
  f.terminal.Press(nullptr);
  SelectDisk(f.state, DiskType::k360K, 'B', "KOO", f.prompter);

  ASSERT_EQ(1u, f.terminal.screens().size());
  // The captured rows count from 0 and MoveTo from 1, so index 9 is row 10.
  EXPECT_EQ(" insert disk 3 in B: drive", f.terminal.screens()[0][9]);
  // At the key the request stands in the highlight colours, the cursor after it.
  EXPECT_EQ((std::pair<int, int>(10, 28)), f.terminal.cursor()[0]);
  EXPECT_EQ("B:", f.state.drive_prefix);
  EXPECT_EQ(3, f.state.disk_needed);
  EXPECT_TRUE(f.state.on_data_disk);
  // CountLines put the counter at 13, so 0 shows that the prompt reset it.
  EXPECT_EQ(0, f.line_counter());
  EXPECT_EQ("", base::ScreenRows(f.screen)[9]);
  EXPECT_EQ(10, f.screen.row());
  EXPECT_EQ(1, f.screen.col());
  // The prompt text is 26 characters long, but the cursor stood at column 28, so column 27 must be
  // back in normal colours too.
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
  // The attribute has to be read while the prompt is still up, since the cell is blanked by the
  // time SelectDisk returns. Column 2 holds the first letter; column 1 is a blank.
  f.terminal.Press([&] { attr_at_key = f.screen.At(1, 2).attr; });
  SelectDisk(f.state, DiskType::k720K, 'A', "AAA", f.prompter);
  EXPECT_EQ(base::kAttrNormal, attr_at_key);  // highlight in reverse video
  EXPECT_EQ(base::kAttrInverse, f.screen.At(1, 2).attr);  // blanked in normal colours
}

// The steps share one state, so their order matters: what a step expects depends on the disk that
// earlier steps needed and recorded.
TEST(DiskVolumesTest, SelectionAsksOnlyForAnotherDataDisk) {
  using enum DiskType;
  struct Step {
    DiskType disk_type;
    const char* code;
    bool record_after;  // the search finished the file
    const char* prompt;  // "" for none
    const char* prefix;
    int disk_needed;
    bool on_data_disk;
  };
  const Step kSteps[] = {
      {k360K, "KOO", true, " insert disk 3 in B: drive", "B:", 3, true},
      {k360K, "HAP", true, "", "B:", 3, true},   // same disk: no prompt
      {k360K, "MAG", true, "", "B:", 3, true},
      {k360K, "WAL", true, "", "", 3, false},    // program disk: kept disk needed
      {k360K, "ZEH", false, "", "", 3, false},
      {k360K, "COO", false, " insert disk 2 in B: drive", "B:", 2, true},
      {k360K, "COU", true, " insert disk 2 in B: drive", "B:", 2, true},  // COO was not recorded
      {k720K, "REC", true, "", "B:", 2, true},   // disk 2 is recorded in the drive
      {k720K, "AAA", true, " insert disk 1 in B: drive", "B:", 1, true},
      {k720K, "REY", true, "", "", 1, false},
  };
  DiskFixture f;
  // 0 is no disk's number, so the first step has to prompt.
  f.state.disk_in_drive = 0;
  int prompts = 0;
  for (const Step& s : kSteps) {
    const std::string where =
        std::string("type ") + std::to_string(static_cast<int>(s.disk_type)) + " " + s.code;
    // A key is queued only where a prompt is expected; the check that none is left then proves it
    // was used.
    if (*s.prompt) f.terminal.Press(nullptr);
    f.screen.ClearAll();
    SelectDisk(f.state, s.disk_type, 'B', s.code, f.prompter);
    if (*s.prompt) {
      ++prompts;
      // This must be an ASSERT: it leaves the test before back() could run on an empty list.
      ASSERT_EQ(static_cast<std::size_t>(prompts), f.terminal.screens().size()) << where;
      EXPECT_EQ(s.prompt, f.terminal.screens().back()[0]) << where;
    }
    EXPECT_EQ(0u, f.terminal.keys_left()) << where;
    // Checked for the silent steps too, where the number of captured screens must not grow.
    EXPECT_EQ(static_cast<std::size_t>(prompts), f.terminal.screens().size()) << where;
    EXPECT_EQ(s.prefix, f.state.drive_prefix) << where;
    EXPECT_EQ(s.disk_needed, f.state.disk_needed) << where;
    EXPECT_EQ(s.on_data_disk, f.state.on_data_disk) << where;
    if (s.record_after) RecordDisk(f.state);
  }
}

TEST(DiskVolumesTest, EmptiedDiskInDriveAsksAgain) {
  DiskFixture f;
  // The needed disk is already 3, the one that holds KOO, so the prompt can only come from the 0
  // in disk_in_drive.
  f.state.disk_needed = 3;
  f.state.disk_in_drive = 0;  // as a reconfiguration leaves it
  f.terminal.Press(nullptr);
  SelectDisk(f.state, DiskType::k360K, 'A', "KOO", f.prompter);
  ASSERT_EQ(1u, f.terminal.screens().size());
  EXPECT_EQ(" insert disk 3 in A: drive", f.terminal.screens()[0][0]);
}

}  // namespace
}  // namespace database
