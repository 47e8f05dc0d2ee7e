// The settings stored in a program file as the quorbix command sees them from outside: the
// record read by its window, decoded in words, and carried into a newer program.
#include "shell/stored_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/files.h"
#include "shell/executable_record.h"
#include "platform/test_elf_image.h"

namespace shell {
namespace {

constexpr std::size_t kAt = 1024;
const std::string kMarker = std::string("ZX") + "ZX";

TEST(StoredSettingsTest, TheRecordIsReadOnlyFromTheWindow) {
  const std::string filler(kRecordWindowSize, 'x');
  const struct {
    const char* name;
    std::string image;
    std::optional<std::string> record;
  } kCases[] = {
      {"at the window's start", platform::MakeElfImage(kAt, kMarker + "2rCarchive "),
       kMarker + "2rCarchive "},
      {"further in", platform::MakeElfImage(kAt, filler.substr(0, 50) + kMarker + "h BQuorbix "),
       kMarker + "h BQuorbix "},
      {"behind the window", platform::MakeElfImage(kAt, filler + kMarker + "h BQuorbix "),
       std::nullopt},
      {"no record section", platform::MakeElfImage(kAt, kMarker + "h BQuorbix ", 1000, ".data"),
       std::nullopt},
      {"a script", "#!/bin/sh\n# " + kMarker + "h BQuorbix \n", std::nullopt},
  };
  std::string pattern = (std::filesystem::temp_directory_path() / "quorbix-window-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  for (const auto& c : kCases) {
    EXPECT_EQ(c.record, RecordIn(c.image)) << c.name;
    std::ofstream(dir / "X.EXE", std::ios::binary) << c.image;
    EXPECT_EQ(c.record, RecordInFile((dir / "X.EXE").string())) << c.name << ", from a file";
    // Padded far beyond its end (sparse), the file is still read only where the record lies.
    std::filesystem::resize_file(dir / "X.EXE", std::uintmax_t{1} << 36);
    EXPECT_EQ(c.record, RecordInFile((dir / "X.EXE").string())) << c.name << ", padded";
  }
  std::filesystem::remove_all(dir);
}

TEST(StoredSettingsTest, DecodedAsTheProgramDecodesIt) {
  const struct {
    std::string record;
    const char* text;
  } kCases[] = {
      {kMarker + "h BQuorbix ",
       "cover name: Quorbix\nreverse video: no\ndisk type: hard disk\nfloppy drive: B\n"},
      {kMarker + "2rCarchive ",
       "cover name: archive\nreverse video: yes\n"
       "disk type: 3.5 inch 720K floppy (prompts for 2 data disks)\nfloppy drive: C\n"},
      {kMarker + "5RAm\x81ller  ",  // a capital R is no reverse video; code page 437 shown
       "cover name: m\xc3\xbcller\nreverse video: no\n"
       "disk type: 5.25 inch 360K floppy (prompts for 5 data disks)\nfloppy drive: A\n"},
      {kMarker + "x?Z        ",
       "cover name: \nreverse video: no\ndisk type: hard disk\nfloppy drive: Z\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.text, DescribeRecord(c.record)) << c.record;
}

class CarryTest : public testing::Test {
 protected:
  CarryTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorbix-carry-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    path_ = (dir_ / "archive.EXE").string();
  }
  ~CarryTest() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
  std::string path_;
  platform::Files files_;
};

TEST_F(CarryTest, TheNewProgramTakesTheOldRecordModeAndName) {
  const std::string old_record = kMarker + "2rCarchive ";
  Write(platform::MakeElfImage(kAt, old_record, 300));
  chmod(path_.c_str(), 0710);
  const std::string newer = platform::MakeElfImage(2 * kAt, kMarker + "h BQuorbix ", 5000);
  ASSERT_EQ(Carried::kReplaced, CarryRecordInto(files_, newer, path_));
  EXPECT_TRUE(platform::MakeElfImage(2 * kAt, old_record, 5000) == Read());
  struct stat st;
  stat(path_.c_str(), &st);
  EXPECT_EQ(0710u, st.st_mode & 07777);
  // Twice in a row: the second finds nothing to do and writes nothing.
  const auto inode = st.st_ino;
  EXPECT_EQ(Carried::kUnchanged, CarryRecordInto(files_, newer, path_));
  stat(path_.c_str(), &st);
  EXPECT_EQ(inode, st.st_ino);
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_),
                             std::filesystem::directory_iterator()));
}

TEST_F(CarryTest, NothingIsWrittenWithoutARecordOnEitherSide) {
  const std::string script = "#!/bin/sh\n" + kMarker + "\n";
  Write(script);
  EXPECT_EQ(Carried::kNoRecordInFile,
            CarryRecordInto(files_, platform::MakeElfImage(kAt, kMarker + "h BQuorbix "), path_));
  EXPECT_EQ(script, Read());
  const std::string program = platform::MakeElfImage(kAt, kMarker + "h Barchive ");
  Write(program);
  EXPECT_EQ(Carried::kNoWindowInImage,
            CarryRecordInto(files_, platform::MakeElfImage(kAt, "no record", 1000, ".data"),
                            path_));
  EXPECT_TRUE(program == Read());
}

// While a run's "R" holds the directory, the program file is not replaced under it.
TEST_F(CarryTest, NothingIsWrittenWhileAReconfigurationIsUnderWay) {
  const std::string old = platform::MakeElfImage(kAt, kMarker + "2rCarchive ", 300);
  Write(old);
  const int held = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  EXPECT_EQ(Carried::kUnderWay,
            CarryRecordInto(files_, platform::MakeElfImage(2 * kAt, kMarker + "h BQuorbix "),
                            path_));
  close(held);
  EXPECT_TRUE(old == Read());
}

}  // namespace
}  // namespace shell
