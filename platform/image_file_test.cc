// An image read at positions, and the record patched where the file stands: only into the one
// regular file given, never through a link or into a file with other names.
#include "platform/image_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/test_temp_dir.h"

namespace platform {
namespace {

FileId IdOfFile(const std::string& path) {
  struct stat st;
  EXPECT_EQ(0, stat(path.c_str(), &st));
  return IdOf(st);
}

// Three bytes at position 3 replace "345"; the digits on both sides and the length stay.
TEST(PatchInPlaceTest, WritesTheBytesIntoTheSameFile) {
  const TempDir dir;
  const std::string path = dir.Put("Quorbix.EXE", "0123456789");
  const FileId id = IdOfFile(path);
  PatchInPlace(path, id, 3, "abc");
  EXPECT_EQ("012abc6789", dir.Get("Quorbix.EXE"));
  EXPECT_TRUE(IdOfFile(path) == id) << "the same file, not a new one";
  // A patch that went through a temporary file and left it behind would show here as a second
  // name.
  EXPECT_EQ(std::vector<std::string>{"Quorbix.EXE"}, dir.Names());
}

// Each case passes the id of target but reaches it, or fails to, through another path, and expects
// both a code and unchanged contents.
TEST(PatchInPlaceTest, OnlyTheFileGivenWithNoOtherName) {
  const struct {
    const char* name;
    const char* make;  // "link", "hard link", "other file", "missing"
    int code;
  } kCases[] = {
      {"a symbolic link is not followed", "link", kPathFileAccessError},
      {"a file with a second name", "hard link", kPathFileAccessError},
      {"another file under the name now", "other file", kPathFileAccessError},
      {"the name gone", "missing", kFileNotFound},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::string target = dir.Put("target", "0123456789");
    const std::string path = dir.path() + "/Quorbix.EXE";
    const std::string make = c.make;
    // Taken before the path is made. In the hard link case this id matches, so only the link count
    // can refuse the patch.
    FileId id = IdOfFile(target);
    if (make == "link") std::filesystem::create_symlink(target, path);
    if (make == "hard link") {
      ASSERT_EQ(0, link(target.c_str(), path.c_str()));
    }
    // The same ten digits as target, so the contents cannot tell the two files apart; only the
    // identity does.
    if (make == "other file") dir.Put("Quorbix.EXE", "0123456789");
    try {
      PatchInPlace(path, id, 3, "abc");
      FAIL() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(c.code, failure.code);
    }
    // Reading by the target's own name shows that nothing was written through the link before the
    // failure.
    EXPECT_EQ("0123456789", dir.Get("target"));
    if (make == "other file") {
      EXPECT_EQ("0123456789", dir.Get("Quorbix.EXE"));
    }
  }
}

// The failure has to come from the constructor itself, since nothing is called on the image
// afterwards.
TEST(ImageFileTest, AMissingFileIsFileNotFound) {
  const TempDir dir;
  try {
    ImageFile image(dir.path() + "/none");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(kFileNotFound, failure.code);
  }
}

}  // namespace
}  // namespace platform
