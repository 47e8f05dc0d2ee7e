/*
 * Checks the disk assignment of every file code against ranges written out by hand for each
 * configuration.
 */
#include "database/disk_volumes.h"

#include <string>

#include <gtest/gtest.h>

#include "database/tables.h"

namespace database {
namespace {

TEST(DiskVolumesTest, AssignmentOfEveryFileCode) {
  using enum DiskType;
  struct Range {
    DiskType disk_type;
    const char* first;
    const char* last;
    int disk;  // 0 is the program disk
    int files;
  };
  // The ranges of each configuration meet without overlap and add up to the same 155 files: for
  // 720K, 60 + 59 + 36.
  const Range kRanges[] = {
      {k360K, "AAA", "COL", 1, 30}, {k360K, "COO", "HAM", 2, 30}, {k360K, "HAP", "MAG", 3, 31},
      {k360K, "MAR", "REC", 4, 28}, {k360K, "REY", "VIL", 5, 26}, {k360K, "WAL", "ZEH", 0, 10},
      {k720K, "AAA", "HAM", 1, 60}, {k720K, "HAP", "REC", 2, 59}, {k720K, "REY", "ZEH", 0, 36},
      {kHardDisk, "AAA", "ZEH", 0, 155},
  };
  const Tables tables("");
  for (const Range& r : kRanges) {
    int files = 0;
    for (int i = 0; i < kFileCount; ++i) {
      const std::string& code = tables.FileCode(i);
      // Both ends belong to the range.
      if (code < r.first || code > r.last) continue;
      ++files;
      EXPECT_EQ(r.disk, AssignedDisk(r.disk_type, code))
          << "type " << static_cast<int>(r.disk_type) << " " << code;
    }
    // The count catches a range that matched too few codes, which the loop alone would pass
    // without a word.
    EXPECT_EQ(r.files, files) << "type " << static_cast<int>(r.disk_type) << " from " << r.first;
  }
}

}  // namespace
}  // namespace database
