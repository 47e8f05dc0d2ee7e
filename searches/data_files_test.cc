#include "database/data_files.h"

#include <string>

#include <gtest/gtest.h>

#include "database/record_reader.h"
#include "database/test_data_dir.h"
#include "searches/test_disk_fixture.h"
#include "doubles/faulty_files.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace database {
namespace {

// The medium in drive B, the files of the drives (no planned failure until a test plans one),
// and the data files over them with the disk prompt of the fixture.
class DataFilesTest : public testing::Test {
 protected:
  DataFilesTest() : files(Drives(disk)), data(files, f.prompter) {}
  static platform::DriveMap Drives(const TestDataDir& dir) {
    platform::DriveMap drives;
    drives.Map('B', dir.path());
    return drives;
  }

  TestDataDir disk;
  doubles::FaultyFiles files;
  DiskFixture f;
  DataFiles data;
};

TEST_F(DataFilesTest, WrongDiskBringsThePromptAgainUntilTheFileIsThere) {
  data.SetDisks(DiskType::k360K, 'B');
  data.disks().disk_in_drive = 1;
  f.terminal.Press(nullptr);                   // the disk selection: "insert disk 3"
  f.terminal.Press([&] { f.CountLines(7); });  // the wrong disk again
  f.terminal.Press([&] { disk.Write("KOO", "KOOL,,,,\r\n"); });  // now the right one
  data.Open("KOO");

  EXPECT_EQ(3u, f.terminal.screens().size());
  for (const auto& rows : f.terminal.screens()) EXPECT_EQ(" insert disk 3 in B: drive", rows[0]);
  EXPECT_EQ(0, f.line_counter());
  ASSERT_TRUE(data.is_open());
  Record record;
  data.Read(&record);
  EXPECT_EQ("KOOL", record.surname);
}

TEST_F(DataFilesTest, RetryAsksEvenForTheDiskRecordedInTheDrive) {
  data.SetDisks(DiskType::kHardDisk, 'B');
  f.terminal.Press([&] { disk.Write("AAA", "A,,,,\r\n"); });
  data.disks() = {.drive_prefix = "B:", .disk_needed = 1, .disk_in_drive = 1, .on_data_disk = true};
  data.Open("AAA");
  EXPECT_EQ(1u, f.terminal.screens().size());
  EXPECT_TRUE(data.is_open());
}

TEST_F(DataFilesTest, MissingFileOffTheDataDisksIsThrown) {
  data.SetDisks(DiskType::kHardDisk, 'B');
  // The hard disk, or the program disk.
  data.disks() = {.drive_prefix = "B:", .disk_needed = 5, .disk_in_drive = 5, .on_data_disk = false};
  try {
    data.Open("WAL");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(53, failure.code);
    EXPECT_EQ(platform::Operation::kDataFileOpen, failure.operation);
  }
  EXPECT_TRUE(f.terminal.screens().empty());
}

TEST_F(DataFilesTest, OtherFailuresOnADataDiskAreThrown) {
  disk.Write("KOO", "K,,,,\r\n");
  files.faults().rules.push_back({doubles::FaultPlan::Op::kOpen, "KOO", 57});
  data.SetDisks(DiskType::kHardDisk, 'B');
  data.disks() = {.drive_prefix = "B:", .disk_needed = 3, .disk_in_drive = 3, .on_data_disk = true};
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
