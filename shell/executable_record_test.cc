// Finding and rewriting the stored record in executable images: the record window by the ELF
// section table, the marker only inside the window, and the rewrite by a new file.
#include "shell/executable_record.h"

#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/test_elf_image.h"

namespace shell {
namespace {

constexpr std::size_t kSectionOffset = 4096;
const std::string kNewRecord = std::string("ZX") + "ZX2rCarchive ";  // 15 characters

std::string MakeImage(const std::string& at_section, std::size_t after = 1000,
                      const char* section_name = ".appcfg") {
  return platform::MakeElfImage(kSectionOffset, at_section, after, section_name);
}

std::string OldRecord() { return std::string("ZX") + "ZXh BQuorbix "; }

struct PatchCase {
  const char* name;
  std::string image;
  bool patched;
  std::size_t at;  // where the record goes, from the start of the image
};

TEST(PatchRecordTest, TheMarkerCountsOnlyInsideTheWindow) {
  const std::string filler(kRecordWindowSize, 'x');
  const PatchCase cases[] = {
      {"at the start of the window", MakeImage(OldRecord()), true, kSectionOffset},
      {"further into the window", MakeImage(filler.substr(0, 100) + OldRecord()), true,
       kSectionOffset + 100},
      {"the last place a whole marker fits", MakeImage(filler.substr(0, 396) + OldRecord()), true,
       kSectionOffset + 396},
      {"marker crossing the end of the window", MakeImage(filler.substr(0, 397) + OldRecord()),
       false, 0},
      {"marker just behind the window", MakeImage(filler + OldRecord()), false, 0},
      {"marker only before the window", OldRecord() + MakeImage(filler), false, 0},
      {"no record section", MakeImage(OldRecord(), 1000, ".data"), false, 0},
      {"not an ELF image", std::string(8192, 'Z'), false, 0},
      {"empty file", std::string(), false, 0},
  };
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = c.image;
    EXPECT_EQ(c.patched, PatchRecord(&image, kNewRecord));
    std::string expected = c.image;
    if (c.patched) expected.replace(c.at, kNewRecord.size(), kNewRecord);
    EXPECT_TRUE(expected == image) << "only the 15 record bytes change";
  }
}

TEST(PatchRecordTest, AnImageEndingInsideTheWindowIsAReadFailure) {
  // The record section moved to 200 bytes before the end of the file.
  std::string image = MakeImage("");
  image += OldRecord() + std::string(200 - OldRecord().size(), 'x');
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  Elf64_Shdr section;
  const std::size_t at = header.e_shoff + sizeof(Elf64_Shdr);
  std::memcpy(&section, image.data() + at, sizeof section);
  section.sh_offset = image.size() - 200;
  std::memcpy(image.data() + at, &section, sizeof section);
  const std::string before = image;
  try {
    PatchRecord(&image, kNewRecord);
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(62, failure.code);
  }
  EXPECT_TRUE(before == image);
}

// An image whose own section table is gone (cut short) or missing has its window where the
// running program has it: cut inside the window it is a read failure, never the marker-not-found
// path.
TEST(PatchRecordTest, WithoutItsOwnTableTheRunningProgramsWindowHolds) {
  const std::string whole = MakeImage(OldRecord(), 1000);
  const std::size_t window_end = kSectionOffset + kRecordWindowSize;
  struct CutCase {
    const char* name;
    std::string image;
    int code;  // 0: patched at the window, -1: no marker there
  };
  const CutCase cases[] = {
      {"cut inside the window", whole.substr(0, kSectionOffset + 100), 62},
      {"cut inside the record", whole.substr(0, kSectionOffset + 10), 62},
      {"cut before the window", whole.substr(0, 100), 62},
      {"empty", "", 62},
      {"cut after the window: the record is found", whole.substr(0, window_end + 10), 0},
      {"not this program, long enough", std::string(window_end, 'Z'), -1},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = c.image;
    int code = -1;
    try {
      code = PatchRecord(&image, kNewRecord, kSectionOffset) ? 0 : -1;
    } catch (const platform::Failure& failure) {
      code = failure.code;
    }
    EXPECT_EQ(c.code, code);
    if (code == 0) {
      EXPECT_EQ(kNewRecord, image.substr(kSectionOffset, kNewRecord.size()));
    }
  }
  // An image with its own table keeps its own window.
  std::string moved = MakeImage(OldRecord(), 1000);
  EXPECT_TRUE(PatchRecord(&moved, kNewRecord, kSectionOffset + 8));
  EXPECT_EQ(kNewRecord, moved.substr(kSectionOffset, kNewRecord.size()));
}

TEST(PatchRecordTest, FindsTheRecordOfThisVeryBinary) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<std::size_t> start = RecordWindowStart(image);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(OldRecord(), image.substr(*start, 15)) << "the record opens the window";
}

constexpr uid_t kNobody = 65534;

// Whether the user nobody, in no group of its own but nobody's, may enter every directory on
// the way to dir, by the mode bits.
bool NobodyCanReach(std::filesystem::path dir) {
  std::error_code error;
  dir = std::filesystem::canonical(dir, error);
  if (error) return false;
  for (;;) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return false;
    const mode_t bit = st.st_uid == kNobody ? S_IXUSR : st.st_gid == kNobody ? S_IXGRP : S_IXOTH;
    if ((st.st_mode & bit) == 0) return false;
    if (dir == dir.root_path()) return true;
    dir = dir.parent_path();
  }
}

// Where a test directory goes: the test's own temporary directory, unless the tests run as
// root and the user nobody, whom some tests become, cannot reach it (a checkout in a private
// home or /root); then the first of the machine's shared temporary directories it can reach.
std::optional<std::filesystem::path> BaseForNobody() {
  const std::filesystem::path own = std::filesystem::temp_directory_path();
  if (geteuid() != 0) return own;
  for (const std::filesystem::path& base : {own, std::filesystem::path("/tmp"),
                                           std::filesystem::path("/var/tmp"),
                                           std::filesystem::path("/dev/shm")}) {
    if (std::filesystem::is_directory(base) && NobodyCanReach(base)) return base;
  }
  return std::nullopt;
}

class WriteBackTest : public testing::Test {
 protected:
  WriteBackTest() {
    const std::optional<std::filesystem::path> base = BaseForNobody();
    nobody_can_reach_ = base.has_value();
    std::string pattern =
        (base.value_or(std::filesystem::temp_directory_path()) / "quorbix-exe-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    path_ = (dir_ / "Quorbix.EXE").string();
  }
  ~WriteBackTest() override { std::filesystem::remove_all(dir_); }

  // For the tests that run as the user nobody.
  bool nobody_can_reach_ = false;

  void Write(const std::string& bytes, mode_t mode) {
    std::ofstream(path_, std::ios::binary) << bytes;
    chmod(path_.c_str(), mode);
  }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int Entries() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      (void)entry;
      ++n;
    }
    return n;
  }

  std::filesystem::path dir_;
  std::string path_;
  platform::Files files_;
};

TEST_F(WriteBackTest, ReplacesTheFileKeepingItsModeBits) {
  const std::string image = MakeImage(OldRecord());
  Write(image, 0751);
  struct stat before;
  stat(path_.c_str(), &before);
  ASSERT_TRUE(WriteRecordBack(files_, path_, kNewRecord));
  std::string expected = image;
  expected.replace(kSectionOffset, 15, kNewRecord);
  EXPECT_TRUE(expected == Read());
  struct stat after;
  stat(path_.c_str(), &after);
  EXPECT_EQ(0751u, after.st_mode & 07777);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file, renamed over the old one";
  EXPECT_EQ(1, Entries()) << "no temporary file left behind";
}

TEST_F(WriteBackTest, NoMarkerInTheWindowLeavesTheFileAlone) {
  const std::string image = MakeImage(std::string(kRecordWindowSize, 'x') + OldRecord());
  Write(image, 0755);
  struct stat before;
  stat(path_.c_str(), &before);
  EXPECT_FALSE(WriteRecordBack(files_, path_, kNewRecord));
  struct stat after;
  stat(path_.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_TRUE(image == Read());
  EXPECT_EQ(1, Entries());
}

TEST_F(WriteBackTest, AMissingFileIsFileNotFound) {
  try {
    WriteRecordBack(files_, path_, kNewRecord);
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(53, failure.code);
  }
  EXPECT_EQ(0, Entries());
}

// The failure number of a write-back, tried as an ordinary user: root would be allowed to write
// anything, so as root the attempt runs in a child process that gives the rights up first.
int WriteBackFailureAsUser(const std::string& path, const std::filesystem::path& dir) {
  auto attempt = [&path] {
    try {
      platform::Files files;
      return WriteRecordBack(files, path, kNewRecord) ? 0 : 1;
    } catch (const platform::Failure& failure) {
      return failure.code;
    }
  };
  if (geteuid() != 0) return attempt();
  if (chown(dir.c_str(), kNobody, kNobody) != 0 || chown(path.c_str(), kNobody, kNobody) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(254);
    _exit(attempt());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(WriteBackTest, AWriteProtectedFileKeepsItsRecord) {
  if (!nobody_can_reach_) GTEST_SKIP() << "no temporary directory the user nobody can reach";
  const std::string image = MakeImage(OldRecord());
  Write(image, 0555);
  EXPECT_EQ(70, WriteBackFailureAsUser(path_, dir_));
  EXPECT_TRUE(image == Read());
  EXPECT_EQ(1, Entries());
}

TEST_F(WriteBackTest, AReadOnlyDirectoryKeepsTheFileAsItWas) {
  if (!nobody_can_reach_) GTEST_SKIP() << "no temporary directory the user nobody can reach";
  const std::string image = MakeImage(OldRecord());
  Write(image, 0755);
  chmod(dir_.c_str(), 0555);
  EXPECT_EQ(70, WriteBackFailureAsUser(path_, dir_));
  chmod(dir_.c_str(), 0755);
  EXPECT_TRUE(image == Read());
  EXPECT_EQ(1, Entries()) << "no temporary file left behind";
}

// New executable files that a killed rewrite left behind go at the next one: named exactly by
// the rewrite's own pattern and carrying the record's marker. A copy another run is still
// writing (it holds the lock) and every other file stay, however like a copy it is named.
TEST_F(WriteBackTest, StaleCopiesOfARewriteAreRemoved) {
  Write(MakeImage(OldRecord()), 0755);
  const std::string prefix(kNewExecutablePrefix);
  const std::string half = MakeImage(OldRecord()).substr(0, kSectionOffset + 100);
  const std::vector<std::pair<std::string, std::string>> stale = {
      {prefix + "a1B2c3", half},                       // killed while writing
      {prefix + "ZZZZZZ", MakeImage(OldRecord())},      // killed before its rename
      {prefix + "000000", std::string(10, '\0') + "ZX" + "ZX"},  // only the record written
  };
  const std::vector<std::pair<std::string, std::string>> kept = {
      {".Quorbix.EXE.a1B2c3", half},             // another program's pattern
      {".NOTES.EXE.BACKUP", "notes"},             // a user's file
      {prefix + "abc12", half},                  // five letters only
      {prefix + "abc1234", half},                // seven
      {prefix + "ab-123", half},                 // not mkostemp's letters
      {prefix.substr(1) + "abc123", half},       // not hidden
      {prefix + "nomark", "no marker in it"},    // the pattern, but not the program's copy
      {prefix + "LOCKED", half},                 // still being written by another run
  };
  for (const auto& [name, bytes] : stale) std::ofstream(dir_ / name, std::ios::binary) << bytes;
  for (const auto& [name, bytes] : kept) std::ofstream(dir_ / name, std::ios::binary) << bytes;
  std::filesystem::create_directory(dir_ / (prefix + "ADIR00"));
  std::filesystem::create_symlink(path_, dir_ / (prefix + "LINK00"));
  const int held = open((dir_ / (prefix + "LOCKED")).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  ASSERT_TRUE(WriteRecordBack(files_, path_, kNewRecord));
  close(held);
  for (const auto& [name, bytes] : stale) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / name)) << name;
  }
  for (const auto& [name, bytes] : kept) {
    EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / (prefix + "ADIR00")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / (prefix + "LINK00")));
  EXPECT_EQ(1 + kept.size() + 2, static_cast<std::size_t>(Entries()));
}

// A new name: the new file takes it and the old name goes; a name another file has stops the
// rewrite before anything changes, and the failure names that file.
TEST_F(WriteBackTest, ANewNameIsTakenOnlyWhenFree) {
  const std::string image = MakeImage(OldRecord());
  Write(image, 0750);
  ASSERT_TRUE(WriteRecordBack(files_, path_, kNewRecord, "archive.EXE"));
  EXPECT_FALSE(std::filesystem::exists(path_));
  std::ifstream in(dir_ / "archive.EXE", std::ios::binary);
  std::string renamed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string expected = image;
  expected.replace(kSectionOffset, 15, kNewRecord);
  EXPECT_TRUE(expected == renamed);
  EXPECT_EQ(1, Entries());

  Write(image, 0750);
  try {
    WriteRecordBack(files_, path_, kNewRecord, "archive.EXE");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(58, failure.code);
    EXPECT_EQ("archive.EXE in " + dir_.string(), failure.where);
  }
  EXPECT_TRUE(image == Read());
  EXPECT_EQ(2, Entries()) << "no new file left behind";
}

// In a directory that cannot take a new file, the record goes into the file where it stands:
// its 15 bytes and nothing else, in the same file. A link or a file with a second name is
// never written (the name might lead to a program elsewhere), and a file without the marker
// in its window, or cut inside it, stays as it was.
TEST_F(WriteBackTest, InPlaceOnlyTheRecordOfTheOneFileChanges) {
  const std::string image = MakeImage(OldRecord());
  std::string patched = image;
  patched.replace(kSectionOffset, 15, kNewRecord);
  const struct {
    const char* name;
    std::string bytes;
    const char* make;    // "", "link", "hard link"
    int result;          // 1 patched, 0 no marker, else the failure
  } kCases[] = {
      {"the program", image, "", 1},
      {"no marker in the window", MakeImage(std::string(kRecordWindowSize, 'x') + OldRecord()),
       "", 0},
      {"cut inside the window", image.substr(0, kSectionOffset + 100), "", 62},
      {"a link to the program", image, "link", 70},
      {"the program with a second name", image, "hard link", 70},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    const std::string make = c.make;
    const std::filesystem::path target = dir_ / "target";
    std::ofstream(make.empty() ? path_ : target.string(), std::ios::binary) << c.bytes;
    if (make == "link") std::filesystem::create_symlink(target, path_);
    if (make == "hard link") {
      ASSERT_EQ(0, link(target.c_str(), path_.c_str()));
    }
    struct stat before;
    stat(path_.c_str(), &before);
    int result = -1;
    std::string where;
    try {
      result = PatchRecordInPlace(files_, path_, kNewRecord) ? 1 : 0;
    } catch (const platform::Failure& failure) {
      result = failure.code;
      where = failure.where;
    }
    EXPECT_EQ(c.result, result);
    if (result > 1) {
      EXPECT_EQ("Quorbix.EXE in " + dir_.string(), where);
    }
    EXPECT_TRUE((result == 1 ? patched : c.bytes) == Read());
    struct stat after;
    stat(path_.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the same file";
  }
}

// The new file keeps the old one's owner and group where the process may give them: root gives
// both; an ordinary user gives a group it belongs to. Set-id bits survive the change of owner.
TEST_F(WriteBackTest, OwnerAndGroupAreKeptWhereAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up other owners";
  if (!nobody_can_reach_) GTEST_SKIP() << "no temporary directory the user nobody can reach";
  constexpr gid_t kUsers = 100;
  Write(MakeImage(OldRecord()), 0755);
  ASSERT_EQ(0, chown(path_.c_str(), 1234, kUsers));
  ASSERT_EQ(0, chmod(path_.c_str(), 02755));
  ASSERT_TRUE(WriteRecordBack(files_, path_, kNewRecord));
  struct stat st;
  stat(path_.c_str(), &st);
  EXPECT_EQ(1234u, st.st_uid);
  EXPECT_EQ(kUsers, st.st_gid);
  EXPECT_EQ(02755u, st.st_mode & 07777);

  // An ordinary user in the file's group, whose own group is another.
  ASSERT_EQ(0, chown(dir_.c_str(), kNobody, kNobody));
  ASSERT_EQ(0, chown(path_.c_str(), kNobody, kUsers));
  ASSERT_EQ(0, chmod(path_.c_str(), 0755));
  const pid_t child = fork();
  if (child == 0) {
    const gid_t groups[] = {kUsers};
    if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(254);
    try {
      _exit(WriteRecordBack(files_, path_, kNewRecord) ? 0 : 1);
    } catch (const platform::Failure& failure) {
      _exit(failure.code);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  stat(path_.c_str(), &st);
  EXPECT_EQ(kNobody, st.st_uid);
  EXPECT_EQ(kUsers, st.st_gid) << "the group kept, not the writer's own";
}

}  // namespace
}  // namespace shell
