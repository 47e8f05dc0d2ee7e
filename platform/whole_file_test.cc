/*
 * Runs the whole-file reads, replacements and stale-file removal against real files in a fresh
 * temporary directory for each test or case, with no planned failures. A step runs through
 * HostWholeFiles, Replacement or RemoveStaleReplacements, a thrown Failure is turned into its
 * code, and the directory is then compared by names and bytes. The full sorted list of names
 * matters as much as the contents, since a new file left behind shows up only there. The last test
 * drives the forms that take a held directory while the path it was opened by is pointed
 * elsewhere.
 */
#include "platform/whole_file.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/removed_at_signal.h"
#include "platform/test_temp_dir.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// The names in a held directory, sorted.
std::vector<std::string> HostDirNames(const HeldDirectory& dir) {
  std::vector<std::string> names;
  // The entry under /proc/self/fd leads to the directory the descriptor has open, so the listing
  // is right even when the path it was opened by now leads elsewhere.
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd/" +
                                                           std::to_string(dir.fd()))) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The code of the Failure the action throws, or 0 when it throws nothing; an exception of another
// type passes through and fails the test.
int FailureCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& f) {
    return f.code;
  }
  return 0;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
  return st;
}

TEST(WholeFileTest, ReadsEveryByteAndTheOwnership) {
  TempDir dir;
  std::string bytes(200'000, '\0');  // more than one read's block, zero bytes included
  // 7 has no factor in common with 256, so each run of 256 bytes holds every byte value once, and
  // a read that treats some value specially is noticed.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const std::string path = dir.Put("BIG", bytes);
  ASSERT_EQ(0, chmod(path.c_str(), 0751));
  FileOwnership ownership;
  EXPECT_EQ(bytes, HostWholeFiles().Read(path, &ownership));
  // Read keeps the whole st_mode, file type included, so the mask leaves just the permission bits
  // to compare.
  EXPECT_EQ(0751u, ownership.mode & 07777);
  EXPECT_EQ(StatOf(path).st_uid, ownership.uid);
  EXPECT_EQ(StatOf(path).st_gid, ownership.gid);

  EXPECT_EQ(kFileNotFound, FailureCode([&] { HostWholeFiles().Read(dir.path() + "/NONE", &ownership); }));
}

TEST(WholeFileTest, ReplacementIsANewFileWithTheOldModeAndNothingBeside) {
  TempDir dir;
  const std::string path = dir.Put("PROG", "old bytes");
  ASSERT_EQ(0, chmod(path.c_str(), 0750));
  // The second hard link keeps the old inode alive after the rename. Its bytes show whether the
  // old file was written to, and its inode number cannot be reused by the new file, which the
  // inode comparison relies on.
  ASSERT_EQ(0, link(path.c_str(), (dir.path() + "/KEPT").c_str()));
  FileOwnership ownership;
  HostWholeFiles().Read(path, &ownership);
  const ino_t old_inode = StatOf(path).st_ino;

  // The length is given because a plain C string would end at the zero byte: 3 + 1 + 5 = 9.
  HostWholeFiles().Replace(path, std::string("new\0bytes", 9), ownership);

  EXPECT_EQ(std::string("new\0bytes", 9), dir.Get("PROG"));
  EXPECT_NE(old_inode, StatOf(path).st_ino);
  // The new file is created with mode 0600, so 0750 here can come only from the ownership passed
  // in.
  EXPECT_EQ(0750u, StatOf(path).st_mode & 07777);
  EXPECT_EQ("old bytes", dir.Get("KEPT")) << "the old file is never written in place";
  EXPECT_EQ((std::vector<std::string>{"KEPT", "PROG"}), dir.Names());
}

TEST(WholeFileTest, ReplacementGivesTheOldOwnerWhereTheProcessMay) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser gives a file to another owner";
  TempDir dir;
  const std::string path = dir.Put("PROG", "old");
  ASSERT_EQ(0, chown(path.c_str(), 4321, 8765));
  FileOwnership ownership;
  HostWholeFiles().Read(path, &ownership);
  HostWholeFiles().Replace(path, "new", ownership);
  EXPECT_EQ(4321u, StatOf(path).st_uid);
  EXPECT_EQ(8765u, StatOf(path).st_gid);
}

// Real failures of the host, no planned ones: each leaves what was there as it was and no new
// file behind.
TEST(WholeFileTest, FailureLeavesTheOldFileAndNoNewOne) {
  TempDir dir;
  dir.Put("PROG", "old bytes");
  dir.Dir("ADIR");
  FileOwnership ownership;
  HostWholeFiles().Read(dir.path() + "/PROG", &ownership);
  struct Case {
    const char* name;
    const char* target;
    int code;
  };
  // The first case gets as far as the rename, which cannot put a file over a directory, so a
  // finished new file has to be removed again. The other two fail when the parent directory is
  // opened, before any new file is made.
  const Case kCases[] = {
      {"a directory in the file's place", "ADIR", kPathFileAccessError},
      {"a directory that does not exist", "NODIR/PROG", kFileNotFound},
      {"a file where a directory should be", "PROG/PROG", kPathNotFound},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.code, FailureCode([&] {
                HostWholeFiles().Replace(dir.path() + "/" + c.target, "new bytes", ownership);
              })) << c.name;
    EXPECT_EQ((std::vector<std::string>{"ADIR", "PROG"}), dir.Names()) << c.name;
    EXPECT_EQ(std::vector<std::string>{}, dir.Names("ADIR")) << c.name;
    EXPECT_EQ("old bytes", dir.Get("PROG")) << c.name;
  }
}

// A file size limit makes the write of the new file fail as a full disk does.
TEST(WholeFileTest, AFullDiskLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.Put("PROG", "old bytes");
  FileOwnership ownership;
  HostWholeFiles().Read(path, &ownership);
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  // SIGXFSZ would end the process by default; ignored, it lets the write past the limit fail with
  // an error instead.
  void (*const saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so an unprivileged process can raise it again.
  small.rlim_cur = 4096;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  const int code = FailureCode([&] { HostWholeFiles().Replace(path, std::string(10'000, 'x'), ownership); });
  // The limit holds for the whole process, so it is lifted before any expectation can write output
  // of its own.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, saved_handler);

  EXPECT_EQ(kDiskFull, code);
  EXPECT_EQ("old bytes", dir.Get("PROG"));
  EXPECT_EQ(std::vector<std::string>{"PROG"}, dir.Names());
}

TEST(WholeFileTest, StaleReplacementsGoOnlyWhenTheyAreOursAndNoLongerWritten) {
  TempDir dir;
  const std::string path = dir.Put("PROG", "program");
  // Of the entries that follow, just this one meets every condition for removal. The others each
  // miss one: a lock is held, the bytes or the name are refused, or the entry is a directory or a
  // symbolic link.
  dir.Put(".PROG.aaaaaa", "MARK left by a run killed halfway");
  dir.Put(".PROG.bbbbbb", "MARK a rewrite going on");
  dir.Put(".PROG.ffffff", "a file of the user's that happens to have such a name");
  dir.Put(".OTHER.cccccc", "MARK not ours by name");
  dir.Dir(".PROG.dddddd");
  ASSERT_EQ(0, symlink(".PROG.aaaaaa", (dir.path() + "/.PROG.eeeeee").c_str()));
  UniqueFd held(open((dir.path() + "/.PROG.bbbbbb").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held.valid());
  // flock locks belong to the open file description, so this one blocks the remover's own
  // descriptor even within one process. It lasts until held is closed at the end of the test.
  ASSERT_EQ(0, flock(held.get(), LOCK_EX));

  RemoveStaleReplacements(
      path, [](std::string_view name) { return name.rfind(".PROG.", 0) == 0; },
      [](std::string_view bytes) { return bytes.rfind("MARK", 0) == 0; });

  EXPECT_EQ((std::vector<std::string>{".OTHER.cccccc", ".PROG.bbbbbb", ".PROG.dddddd",
                                      ".PROG.eeeeee", ".PROG.ffffff", "PROG"}),
            dir.Names());
  EXPECT_EQ("program", dir.Get("PROG"));
}

// Every step in a held directory stays in it when the path it was held by leads elsewhere
// before the step: "link" leads to A when the directory is held, to B from then on, and B is
// never touched.
TEST(WholeFileTest, AHeldDirectoryKeepsEveryStepInItWhateverItsPathLeadsTo) {
  struct Case {
    const char* what;
    std::function<void(const HeldDirectory& dir)> step;
    std::vector<std::string> names_in_a;
    const char* f_in_a;  // "": no F left in A
    bool stale = false;  // A also holds a new file that a killed replacement left
  };
  // The process's own ids, so that the change of owner succeeds without privilege.
  const FileOwnership mine{static_cast<uint32_t>(geteuid()), static_cast<uint32_t>(getegid()),
                           0640};
  const Case kCases[] = {
      {"a replacement", [&](const HeldDirectory& dir) {
         HostWholeFiles().ReplaceAs(dir, "F", "", "new", mine, NewFileMark());
       }, {"F"}, "new"},
      {"a replacement under another name", [&](const HeldDirectory& dir) {
         HostWholeFiles().ReplaceAs(dir, "F", "G", "new", mine, NewFileMark());
       }, {"G"}, ""},
      {"a file made or replaced", [](const HeldDirectory& dir) {
         HostWholeFiles().ReplaceOrMake(dir, "H", "made");
       }, {"F", "H"}, "old"},
      {"a replacement written as it comes", [&](const HeldDirectory& dir) {
         Replacement replacement(dir, "F");
         replacement.Write("ne");
         replacement.Write("w");
         replacement.Commit(mine);
       }, {"F"}, "new"},
      {"a replacement given up", [](const HeldDirectory& dir) {
         Replacement replacement(dir, "F");
         replacement.Write("never");
       }, {"F"}, "old"},
      {"a new file removed at a signal", [&](const HeldDirectory& dir) {
         Replacement replacement(dir, "F");
         // Does the removal while the replacement is still alive. The names are checked inside the
         // step because the destructor would also remove the new file and hide a removal that did
         // not happen.
         RemoveUnfinishedReplacements();
         EXPECT_EQ((std::vector<std::string>{"F"}), HostDirNames(dir));
       }, {"F"}, "old"},
      {"stale replacements removed", [](const HeldDirectory& dir) {
         // This also accepts "." and "..", which the listing includes; they are passed over as not
         // being plain files.
         RemoveStaleReplacements(dir, [](std::string_view n) { return n[0] == '.'; },
                                 [](std::string_view) { return true; });
       }, {"F"}, "old", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Dir("A");
    dir.Dir("B");
    dir.Put("A/F", "old");
    if (c.stale) dir.Put("A/.F.stale1", "stale");
    dir.Put("B/F", "theirs");
    const std::string link = dir.path() + "/link";
    ASSERT_EQ(0, symlink("A", link.c_str()));
    // Opened through the link while it still leads to A; the two steps after it must come later,
    // or B would be the directory held.
    const HeldDirectory held = HeldDirectory::Open(link);
    ASSERT_EQ(0, unlink(link.c_str()));
    ASSERT_EQ(0, symlink("B", link.c_str()));
    c.step(held);
    EXPECT_EQ(c.names_in_a, dir.Names("A"));
    // Get gives an empty string for a missing file as well, so F's absence is left to the
    // comparison of names above.
    if (*c.f_in_a != '\0') {
      EXPECT_EQ(c.f_in_a, dir.Get("A/F"));
    }
    EXPECT_EQ((std::vector<std::string>{"F"}), dir.Names("B"));
    EXPECT_EQ("theirs", dir.Get("B/F"));
  }
}

}  // namespace
}  // namespace platform
