// The program's directory as reconfiguration uses it: the lock no second run gets, the rename
// that never replaces a file, and which entry leads to a file.
#include "platform/program_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/test_temp_dir.h"

namespace platform {
namespace {

// Each object opens the directory itself, so objects in one process conflict over the lock just as
// separate runs would.
TEST(DirectoryLockTest, HeldByOneAtATimeAndFreedWithIt) {
  const TempDir dir;
  {
    const DirectoryLock first(dir.path());
    EXPECT_EQ(DirectoryLock::State::kHeld, first.state());
    const DirectoryLock second(dir.path());
    EXPECT_EQ(DirectoryLock::State::kHeldByOther, second.state()) << "never waited for";
    // The added "/." changes the path text but opens the same directory, which shows that the lock
    // goes with the directory and not with its spelling.
    const DirectoryLock through_another_spelling(dir.path() + "/.");
    EXPECT_EQ(DirectoryLock::State::kHeldByOther, through_another_spelling.state());
  }
  // This succeeds only because the three objects above ended with their block. The temporary gives
  // the lock back at the end of the statement, too.
  EXPECT_EQ(DirectoryLock::State::kHeld, DirectoryLock(dir.path()).state()) << "freed";
  // Opening a missing directory fails before any lock is asked for, so the state stays kNone.
  EXPECT_EQ(DirectoryLock::State::kNone, DirectoryLock(dir.path() + "/none").state());
  EXPECT_EQ(std::vector<std::string>{}, dir.Names()) << "no lock file";
}

// Each case runs in a fresh directory and compares both names afterwards, because a refused rename
// must leave the source as well as the target in place.
TEST(RenameWithoutReplacingTest, ANameThatIsTakenStaysAsItWas) {
  const struct {
    const char* name;
    const char* taken_by;  // what has the new name: "file", "dir", "dangling link", nullptr
    int code;              // 0: renamed
  } kCases[] = {
      {"a free name", nullptr, 0},
      {"a file has it", "file", kFileAlreadyExists},
      {"a directory has it", "dir", kFileAlreadyExists},
      {"a link to nothing has it", "dangling link", kFileAlreadyExists},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    dir.Put("OLD.EXE", "program");
    // The null pointer of the free-name case becomes an empty string, since the comparisons below
    // need a valid string.
    const std::string taken = c.taken_by == nullptr ? "" : c.taken_by;
    if (taken == "file") dir.Put("NEW.EXE", "another");
    if (taken == "dir") dir.Dir("NEW.EXE");
    // A lookup that followed links would report this name as free, so the case fails if the entry
    // itself is not what counts.
    if (taken == "dangling link") std::filesystem::create_symlink("nowhere", dir.path() + "/NEW.EXE");
    // Stays 0 unless a Failure is caught, which is how the table marks a completed rename.
    int code = 0;
    try {
      RenameWithoutReplacing(HeldDirectory::Open(dir.path()), "OLD.EXE", "NEW.EXE");
    } catch (const Failure& failure) {
      code = failure.code;
    }
    EXPECT_EQ(c.code, code);
    if (code == 0) {
      EXPECT_EQ(std::vector<std::string>{"NEW.EXE"}, dir.Names());
      EXPECT_EQ("program", dir.Get("NEW.EXE"));
    } else {
      EXPECT_EQ((std::vector<std::string>{"NEW.EXE", "OLD.EXE"}), dir.Names());
      EXPECT_EQ("program", dir.Get("OLD.EXE"));
      if (taken == "file") {
        EXPECT_EQ("another", dir.Get("NEW.EXE"));
      }
    }
  }
  // With neither name present, the missing source is reported as its own failure and not as a
  // taken name.
  const TempDir dir;
  try {
    RenameWithoutReplacing(HeldDirectory::Open(dir.path()), "OLD.EXE", "NEW.EXE");
    // FAIL also returns from the test, so a rename that wrongly succeeds is reported here.
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(kFileNotFound, failure.code);
  }
}

// What counts is the file's identity: copy.EXE has the same bytes as the program but is another
// file, so it must not match.
TEST(EntryLeadsToTest, TheFileItselfOrALinkToIt) {
  const TempDir dir;
  const std::string program = dir.Put("Quorbix.EXE", "program");
  dir.Put("copy.EXE", "program");
  dir.Dir("sub");
  std::filesystem::create_symlink(program, dir.path() + "/link.EXE");
  std::filesystem::create_symlink("nowhere", dir.path() + "/dangling.EXE");
  // A hard link shares device and inode with the program, so it leads there even from another
  // directory.
  ASSERT_EQ(0, link(program.c_str(), (dir.path() + "/sub/hard.EXE").c_str()));
  struct stat st;
  ASSERT_EQ(0, stat(program.c_str(), &st));
  const FileId id = IdOf(st);
  // The false cases fail for different reasons: another inode, a link without a target, no entry,
  // a directory instead of a regular file, and an empty name.
  const struct {
    const char* dir;
    const char* name;
    bool leads;
  } kCases[] = {
      {"", "Quorbix.EXE", true},  {"", "link.EXE", true},     {"/sub", "hard.EXE", true},
      {"", "copy.EXE", false},    {"", "dangling.EXE", false}, {"", "missing.EXE", false},
      {"", "sub", false},         {"", "", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.leads, EntryLeadsTo(dir.path() + c.dir, c.name, id)) << c.dir << "/" << c.name;
  }
  // The dangling link led nowhere in the table above, yet its name is taken, because NameTaken
  // looks at the entry without following it.
  EXPECT_TRUE(NameTaken(dir.path(), "dangling.EXE"));
  EXPECT_FALSE(NameTaken(dir.path(), "missing.EXE"));
  EXPECT_TRUE(IsSymbolicLink(dir.path() + "/link.EXE"));
  EXPECT_FALSE(IsSymbolicLink(program));
}

// The program's file ends up with four hard links, three of them in the directory searched. The
// copy, the symbolic link and the link in sub must stay out of the lists.
TEST(OtherNamesOfTest, OnlyHardLinksInTheSameDirectory) {
  const TempDir dir;
  const std::string program = dir.Put("Quorbix.EXE", "program");
  dir.Put("copy.EXE", "program");
  dir.Dir("sub");
  ASSERT_EQ(0, link(program.c_str(), (dir.path() + "/b.EXE").c_str()));
  ASSERT_EQ(0, link(program.c_str(), (dir.path() + "/a.EXE").c_str()));
  ASSERT_EQ(0, link(program.c_str(), (dir.path() + "/sub/elsewhere.EXE").c_str()));
  std::filesystem::create_symlink(program, dir.path() + "/link.EXE");
  // b.EXE was made before a.EXE, so the expected order comes from sorting and not from creation.
  EXPECT_EQ((std::vector<std::string>{"a.EXE", "b.EXE"}), OtherNamesOf(dir.path(), "Quorbix.EXE"));
  // Byte order puts upper case first: 'Q' is 81 and 'b' is 98.
  EXPECT_EQ((std::vector<std::string>{"Quorbix.EXE", "b.EXE"}), OtherNamesOf(dir.path(), "a.EXE"));
  EXPECT_EQ(std::vector<std::string>{}, OtherNamesOf(dir.path(), "copy.EXE"));
  EXPECT_EQ(std::vector<std::string>{}, OtherNamesOf(dir.path(), "link.EXE")) << "not followed";
  EXPECT_EQ(std::vector<std::string>{}, OtherNamesOf(dir.path(), "missing.EXE"));
  // Removing one name takes the link count from four to three, and the content stays readable
  // through b.EXE.
  RemoveName(dir.path(), "a.EXE");
  EXPECT_EQ(std::vector<std::string>{"b.EXE"}, OtherNamesOf(dir.path(), "Quorbix.EXE"));
  EXPECT_EQ("program", dir.Get("b.EXE"));
}

}  // namespace
}  // namespace platform
