#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/test_temp_dir.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// A directory "data" holding the file F and a subdirectory "sub", and beside it a directory
// "other": the places the cases below name, relative to the temporary directory.
class FileIdentityTest : public testing::Test {
 protected:
  FileIdentityTest() {
    dir_.Dir("data/sub");
    dir_.Dir("other");
    dir_.Put("data/F", "F");
    dir_.Put("data/sub/G", "G");
    dir_.Put("other/COPY", "F");  // the same bytes in another file
  }
  std::string At(const std::string& relative) const { return dir_.path() + "/" + relative; }
  void Link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(0, symlink(target.c_str(), At(name).c_str())) << name;
  }

  TempDir dir_;
};

TEST_F(FileIdentityTest, OneFileWhateverTheSpelling) {
  ASSERT_EQ(0, link(At("data/F").c_str(), At("other/HARD").c_str()));
  Link("../data/F", "other/SOFT");
  Link("SOFT", "other/SOFT_TO_SOFT");
  Link("../data", "other/DATA");
  struct Case {
    const char* path;
    bool same_as_f;
  };
  const Case kCases[] = {
      {"data/F", true},
      {"data/./F", true},
      {"data/sub/../F", true},
      {"other/HARD", true},          // a hard link
      {"other/SOFT", true},          // a symbolic link is followed
      {"other/SOFT_TO_SOFT", true},  // and a chain of them
      {"other/DATA/F", true},        // a linked directory on the way
      {"other/COPY", false},         // equal bytes are another file
      {"data/sub/G", false},
  };
  const std::optional<FileId> f = IdOfPath(At("data/F"));
  ASSERT_TRUE(f.has_value());
  for (const Case& c : kCases) {
    const std::optional<FileId> id = IdOfPath(At(c.path));
    ASSERT_TRUE(id.has_value()) << c.path;
    EXPECT_EQ(c.same_as_f, *id == *f) << c.path;
  }
}

TEST_F(FileIdentityTest, APathThatReachesNothingHasNoIdentity) {
  Link("../data/NONE", "other/DANGLING");
  Link("LOOP_B", "other/LOOP_A");
  Link("LOOP_A", "other/LOOP_B");
  for (const char* path : {"data/NONE", "nodir/F", "data/F/F", "other/DANGLING", "other/LOOP_A"}) {
    EXPECT_FALSE(IdOfPath(At(path)).has_value()) << path;
  }
}

TEST_F(FileIdentityTest, AnOpenFileHasTheIdentityOfItsPath) {
  UniqueFd fd(open(At("data/F").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  struct stat st;
  ASSERT_EQ(0, fstat(fd.get(), &st));
  EXPECT_EQ(IdOfPath(At("data/F")), IdOf(st));
  // Renamed while open, the file keeps its identity; the old name reaches nothing.
  ASSERT_EQ(0, rename(At("data/F").c_str(), At("other/MOVED").c_str()));
  EXPECT_EQ(IdOfPath(At("other/MOVED")), IdOf(st));
  EXPECT_FALSE(IdOfPath(At("data/F")).has_value());
}

}  // namespace
}  // namespace platform
