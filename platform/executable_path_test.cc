// Where the running program's file is, seen from the directory it was started from: this test
// binary stands in for the program.
#include "platform/executable_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/test_temp_dir.h"

namespace platform {
namespace {

std::string OwnFile() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

TEST(StartedFromTest, TheDirectoryAndTheNameThisBinaryWasStartedBy) {
  const std::filesystem::path own = OwnFile();
  const StartPath start = StartedFrom();
  EXPECT_EQ(own.filename().string(), start.name);
  EXPECT_EQ(std::filesystem::canonical(own.parent_path()).string(), start.dir);
}

TEST(RunningExecutableEntryTest, OnlyAnEntryOfTheStartDirectory) {
  const std::filesystem::path own = OwnFile();
  const TempDir dir;
  std::filesystem::create_symlink(own, dir.path() + "/link.EXE");
  std::filesystem::copy_file(own, dir.path() + "/copy.EXE");
  const struct {
    const char* name;
    StartPath start;
    std::optional<std::string> entry;
  } kCases[] = {
      {"the file itself", {own.parent_path().string(), own.filename().string()}, own.string()},
      {"the file under a start name it no longer has", {own.parent_path().string(), "gone"},
       own.string()},
      {"a link to it in another directory", {dir.path(), "link.EXE"}, dir.path() + "/link.EXE"},
      {"a copy of it is another file", {dir.path(), "copy.EXE"}, std::nullopt},
      {"nothing there", {dir.path(), "none.EXE"}, std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.entry, RunningExecutableEntry(c.start)) << c.name;
}

}  // namespace
}  // namespace platform
