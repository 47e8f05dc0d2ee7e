#include "shell/config.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

struct DecodeCase {
  const char* record;
  const char* cover_name;
  const char* edition_label;
  database::DiskType disk_type;
  bool reverse_video;
  char drive_letter;
};

TEST(ConfigTest, DecodesEveryRecordWithoutRefusingACharacter) {
  using enum database::DiskType;
  const DecodeCase kCases[] = {
      {"ZXZXh BQuorbix ", "Quorbix ", "XT/AT", kHardDisk, false, 'B'},
      {"ZXZX5 BQuorbix ", "Quorbix ", "  PC5", k360K, false, 'B'},
      {"ZXZX2rCarchive ", "archive ", "  PC2", k720K, true, 'C'},
      {"ZXZXhRBQuorbix ", "Quorbix ", "XT/AT", kHardDisk, false, 'B'},  // capital R: normal video
      {"ZXZX?\x01z12345678", "12345678", "XT/AT", kHardDisk, false, 'z'},
  };
  for (const DecodeCase& c : kCases) {
    Config config;
    config.record = c.record;
    Decode(&config);
    EXPECT_EQ(c.cover_name, config.cover_name) << c.record;
    EXPECT_EQ(c.edition_label, config.edition_label) << c.record;
    EXPECT_EQ(c.disk_type, config.disk_type) << c.record;
    EXPECT_EQ(c.reverse_video, config.reverse_video) << c.record;
    EXPECT_EQ(c.drive_letter, config.drive_letter) << c.record;
  }
}

TEST(ConfigTest, TheProgramStartsWithTheBuiltRecord) {
  EXPECT_EQ(std::string("ZXZXh BQuorbix "), StoredRecord());
}

TEST(ConfigTest, ExecutableNameLeavesTheCoverNamesBlanksOut) {
  EXPECT_EQ("Quorbix.EXE", ExecutableName("Quorbix "));
  EXPECT_EQ("ab.EXE", ExecutableName("ab      "));
  // A name that fills all eight places has no blank to drop.
  EXPECT_EQ("12345678.EXE", ExecutableName("12345678"));
}

}  // namespace
}  // namespace shell
