// Trees inside a held directory: removal that never follows a link out of it, entries as they
// stand, subdirectories reached only as directories, links and copies made inside it.
#include "platform/directory_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/test_temp_dir.h"

namespace platform {
namespace {

TEST(DirectoryTreeTest, RemovesATreeButNothingALinkInItLeadsTo) {
  TempDir dir;
  dir.Dir("out/disk/sub");
  dir.Dir("kept");
  dir.Put("kept/F", "kept");
  dir.Put("out/disk/A", "a");
  dir.Put("out/disk/sub/B", "b");
  ASSERT_EQ(0, symlink("../../kept", (dir.path() + "/out/disk/link").c_str()));
  ASSERT_EQ(0, symlink("../kept", (dir.path() + "/out/other").c_str()));
  const HeldDirectory out = HeldDirectory::Open(dir.path() + "/out");
  RemoveTree(out, "disk");
  RemoveTree(out, "other");  // a link in a disk's place: the link goes, not its directory
  RemoveTree(out, "missing");
  EXPECT_EQ(std::vector<std::string>{}, dir.Names("out"));
  EXPECT_EQ("kept", dir.Get("kept/F"));
}

TEST(DirectoryTreeTest, EntriesAndSubdirectoriesAsTheyStand) {
  TempDir dir;
  dir.Dir("out/disk");
  dir.Put("out/file", "f");
  ASSERT_EQ(0, symlink("disk", (dir.path() + "/out/link").c_str()));
  const HeldDirectory out = HeldDirectory::Open(dir.path() + "/out");
  struct Case {
    const char* name;
    EntryKind kind;
    bool subdirectory;
  };
  const Case kCases[] = {{"disk", EntryKind::kDirectory, true},
                         {"file", EntryKind::kRegular, false},
                         {"link", EntryKind::kOther, false},  // a link to a directory is none
                         {"none", EntryKind::kMissing, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kind, KindIn(out, c.name));
    EXPECT_EQ(c.subdirectory, SubdirectoryIn(out, c.name).has_value());
  }
  EXPECT_EQ(3u, EntriesOf(out).size());
  EXPECT_EQ(dir.path() + "/out/disk", RealPathOf(*SubdirectoryIn(out, "disk")));
}

TEST(DirectoryTreeTest, LinksOrCopiesAFileIntoTheHeldDirectory) {
  TempDir dir;
  dir.Dir("a");
  dir.Dir("b");
  const std::string from = dir.Put("F", "bytes");
  const std::string link = dir.path() + "/link";
  ASSERT_EQ(0, symlink("a", link.c_str()));
  const HeldDirectory held = HeldDirectory::Open(link);
  ASSERT_EQ(0, unlink(link.c_str()));
  ASSERT_EQ(0, symlink("b", link.c_str()));
  MakeDirectoryIn(held, "disk");
  const std::optional<HeldDirectory> disk = SubdirectoryIn(held, "disk");
  ASSERT_TRUE(disk);
  LinkOrCopyInto(from, *disk, "F");
  EXPECT_EQ("bytes", dir.Get("a/disk/F"));
  EXPECT_EQ(std::vector<std::string>{}, dir.Names("b"));
}

}  // namespace
}  // namespace platform
