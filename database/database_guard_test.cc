// What makes a directory a database's, and the guard that follows from it: a data file's name
// or HELP.DOC is refused in any directory that holds a database, wherever it lies, and nowhere
// else.
#include "database/database_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "database/tables.h"
#include "database/test_data_dir.h"
#include "platform/write_target.h"

namespace database {
namespace {

namespace fs = std::filesystem;

TEST(DatabaseGuardTest, ADirectoryHoldsADatabaseByHelpDocOrADataFilesName) {
  const Tables tables;
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> make;
    bool holds;
  };
  const auto file = [](const char* name) {
    // The returned function runs after file has returned, so it must hold name by value.
    return [name](const fs::path& dir) { std::ofstream(dir / name) << "x"; };
  };
  const Case kCases[] = {
      {"an empty directory", [](const fs::path&) {}, false},
      {"a user's files", file("notes.txt"), false},
      {"HELP.DOC alone", file("HELP.DOC"), true},
      {"help.doc in small letters", file("help.doc"), true},
      {"one data file", file("ZEH"), true},
      {"one data file in small letters", file("koo"), true},
      {"a link named like a data file", [](const fs::path& dir) {
         // The link counts by its own name, whatever its target; the directory of the same name
         // below does not.
         fs::create_symlink("/nowhere", dir / "AAA"); }, true},
      {"a name that only begins like one", file("AAA.TXT"), false},
      {"a directory named like a data file", [](const fs::path& dir) {
         fs::create_directory(dir / "AAA"); }, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so that a data file from one case cannot make the next directory
    // hold a database.
    TestDataDir dir;
    c.make(dir.path());
    EXPECT_EQ(c.holds, HoldsDatabase(tables, dir.path()));
  }
  // A directory that cannot be opened raises platform::Failure inside HoldsDatabase, which turns
  // it into false.
  EXPECT_FALSE(HoldsDatabase(tables, "/nonexistent/quorbix"));
}

TEST(DatabaseGuardTest, AnotherDatabasesNamesAreRefusedWhereverItLies) {
  const Tables tables;
  TestDataDir top;
  for (const char* sub : {"ours", "other", "demo", "user"}) fs::create_directory(top.path() + "/" + sub);
  top.Write("ours/AAA", "ours");
  top.Write("ours/HELP.DOC", "help");
  top.Write("other/ZEH", "theirs");  // a database of one data file
  top.Write("demo/HELP.DOC", "help");  // one that holds only its help so far
  platform::WriteGuard guard;
  // Only ours is named here, so the refusals expected in other and demo must come from the test
  // the guard applies to a directory when a file is opened.
  GuardDatabase(tables, top.path() + "/ours", &guard);
  struct Case {
    const char* path;
    bool refused;
  };
  const Case kCases[] = {
      {"other/ZEH", true},       {"other/zeh", true},      {"other/AAA", true},
      {"other/help.doc", true},  {"demo/KOO", true},       {"demo/HELP.DOC", true},
      {"ours/AAA", true},        {"user/AAA", false},      {"user/HELP.DOC", false},
      {"other/notes.txt", false}, {"demo/AAA.TXT", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const std::string path = top.path() + "/" + c.path;
    // Asked before the open, which may itself make the file.
    const bool existed = fs::exists(path);
    bool refused = false;
    try {
      platform::OpenForWriting(path, guard, false, platform::Streams::kRefused);
    } catch (const platform::WriteRefused& r) {
      // A refusal for another reason leaves refused false, so a case that expects true fails on
      // it.
      refused = r.refusal == platform::WriteGuard::Refusal::kReserved;
    }
    EXPECT_EQ(c.refused, refused);
    // Clears away what an allowed open made. If user/AAA stayed, user would hold a database and
    // the next case, user/HELP.DOC, would be refused.
    if (!existed && !c.refused) fs::remove(path);
    if (c.refused) {
      // Works both ways: other/AAA must still be absent after its refusal, and ours/AAA must still
      // be there.
      EXPECT_EQ(existed, fs::exists(path)) << "nothing made";
    }
  }
  // The refused opens of other/ZEH and other/zeh must also leave the contents as they were, not
  // cut the file to nothing.
  EXPECT_EQ("theirs", top.Read("other/ZEH"));
}

}  // namespace
}  // namespace database
