#include "platform/file_identity.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/test_temp_dir.h"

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
  struct Case {
    const char* path;
    std::vector<std::string> others;
    bool one;
  };
  const Case kCases[] = {
      {"data/F", {"data/F"}, true},
      {"data/./F", {"data/sub/../F"}, true},          // another spelling
      {"other/HARD", {"other/COPY", "data/F"}, true},  // a hard link, found among others
      {"other/SOFT", {"data/F"}, true},                // a symbolic link is followed
      {"other/COPY", {"data/F"}, false},               // equal bytes are another file
      {"data/F", {}, false},
      {"data/NONE", {"data/NONE"}, false},  // paths that reach nothing never match
      {"data/F", {"data/NONE", "data/sub/G"}, false},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> others;
    for (const std::string& o : c.others) others.push_back(At(o));
    EXPECT_EQ(c.one, IsOneOf(At(c.path), others)) << c.path;
  }
}

TEST_F(FileIdentityTest, WhereAFileMadeThroughThePathWouldLie) {
  Link("../data/F", "other/TO_F");
  Link("../data/NEW", "other/TO_NEW");      // leads to no file yet
  Link("TO_F", "other/TO_TO_F");            // a chain of links, the first one relative
  Link(At("data/sub/G"), "other/TO_G");     // absolute, into the subdirectory
  Link("../data", "other/DATA");            // the directory by another name
  Link("LOOP_B", "other/LOOP_A");
  Link("LOOP_A", "other/LOOP_B");
  struct Case {
    const char* path;
    bool lies_in_data;
  };
  const Case kCases[] = {
      {"data/F", true},
      {"data/NEW", true},      // a name not made yet lies where it would be made
      {"data/sub/G", false},   // below the directory is not in it
      {"data/sub/../F", true},
      {"other/COPY", false},
      {"other/TO_F", true},
      {"other/TO_NEW", true},
      {"other/TO_TO_F", true},
      {"other/TO_G", false},
      {"other/DATA/F", true},
      {"other/LOOP_A", false},  // a loop of links ends where the kernel's following would
      {"nowhere/F", false},     // a directory that does not exist
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.lies_in_data, LiesIn(At(c.path), At("data"))) << c.path;
  }
}

}  // namespace
}  // namespace platform
