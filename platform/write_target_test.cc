// Opening a file for writing, checked on the file opened: what the guard refuses (by identity,
// by directory, by name), what the open makes and follows, and a target's new content
// replacing it whole or not at all.
#include "platform/write_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file comes back as an empty string, so comparing the result with
// non-empty text also shows that the file exists.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the file or truncates an existing one in place, which keeps its inode and its hard
// links. The temporary stream closes at the end of the statement, so the bytes are in the file on
// return.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every name below the directory, hidden ones included, for "nothing left behind".
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  // Directory symlinks are listed but not entered, so user/drive counts as one name and what it
  // leads to is not listed twice.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    names.push_back(e.path().lexically_relative(dir).string());
  }
  // The iteration order is unspecified; sorting lets two listings be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a fresh tree and a guard set up for it. The order in the constructor matters:
// ProtectNames records the identities of the files it finds at the call, so the files must stand
// before the guard is told of them.
class WriteTargetTest : public testing::Test {
 protected:
  WriteTargetTest() {
    // mkdtemp writes the final name over the X's in place, hence a mutable string and not a
    // temporary's c_str().
    std::string pattern = (fs::temp_directory_path() / "quorbix-write-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    // A database: data files and HELP.DOC; a disk directory with a hard link to one of them;
    // the data drive's directory; a program.
    fs::create_directories(dir_ / "db/disks/360k-1");
    fs::create_directories(dir_ / "drive");
    Write(dir_ / "db/AAA", "AAA data");
    Write(dir_ / "db/koo", "KOO data");  // found whatever the case, as the program finds it
    Write(dir_ / "db/HELP.DOC", "help");
    fs::create_hard_link(dir_ / "db/AAA", dir_ / "db/disks/360k-1/AAA");
    Write(dir_ / "drive/COO", "COO data");
    Write(dir_ / "tool", "#!/bin/sh\n");
    // Mode 0700 has an execute bit, which is what RefuseExecutables looks for; no protected name
    // or directory covers this file.
    fs::permissions(dir_ / "tool", fs::perms::owner_all);
    fs::create_directories(dir_ / "user");
    Write(dir_ / "user/notes.txt", "mine");
    // HAP has no file here, so it adds no identity and is covered by the name reservation alone.
    // The other three are covered both ways.
    guard_.ProtectNames((dir_ / "db").string(), {"AAA", "KOO", "HAP", "HELP.DOC"});
    guard_.ProtectNames((dir_ / "db/disks/360k-1").string(), {"AAA", "HAP"});
    guard_.CloseDirectory((dir_ / "drive").string());
    guard_.RefuseExecutables();
  }
  ~WriteTargetTest() override { fs::remove_all(dir_); }

  std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }

  fs::path dir_;
  WriteGuard guard_;
};

// Each answer reaches something the guard refuses; nothing there is written, locked or made.
struct RefusedCase {
  const char* why;
  // Empty when the fixture's tree is enough for the case. What a setup makes stays for the later
  // cases, so each one needs names of its own.
  std::function<void(const fs::path& dir)> setup;
  const char* path;
  WriteGuard::Refusal refusal;
};

TEST_F(WriteTargetTest, RefusedFilesAreLeftAsTheyWere) {
  using R = WriteGuard::Refusal;
  // The cases reach different checks: an existing file goes through Check, where its identity
  // counts whatever its name, while a name with no file yet goes through CheckPlace, which has
  // only the directory and the name to judge.
  const RefusedCase cases[] = {
      {"a data file", nullptr, "db/AAA", R::kReserved},
      {"a data file whose name has other capitals", nullptr, "db/KOO", R::kReserved},
      {"a data file by its own spelling", nullptr, "db/koo", R::kReserved},
      {"a data file's name not taken yet", nullptr, "db/hap", R::kReserved},
      {"a data file's name on a disk, not taken yet", nullptr, "db/disks/360k-1/HAP", R::kReserved},
      {"a hard link to a data file", [](const fs::path& d) {
         // Neither the name hard nor the directory user is reserved, so only the shared inode
         // gives this one away.
         fs::create_hard_link(d / "db/AAA", d / "user/hard"); }, "user/hard", R::kReserved},
      {"a symbolic link to a data file", [](const fs::path& d) {
         fs::create_symlink(d / "db/AAA", d / "user/soft"); }, "user/soft", R::kReserved},
      {"a chain of links to a data file", [](const fs::path& d) {
         // Relative targets are joined to the directory of the link: user/two leads to user/one,
         // then to user/../db/HELP.DOC, so the guard is asked on the third pass of the loop.
         fs::create_symlink("../db/HELP.DOC", d / "user/one");
         fs::create_symlink("one", d / "user/two"); }, "user/two", R::kReserved},
      {"a link to a data file's name not taken yet", [](const fs::path& d) {
         fs::create_symlink("../db/HAP", d / "user/later"); }, "user/later", R::kReserved},
      {"a program", nullptr, "tool", R::kReserved},
      {"a file in the closed directory", nullptr, "drive/COO", R::kClosedDirectory},
      {"a new file in the closed directory", nullptr, "drive/NEW", R::kClosedDirectory},
      {"a link to a new file in the closed directory", [](const fs::path& d) {
         fs::create_symlink(d / "drive/NEW", d / "user/into"); }, "user/into", R::kClosedDirectory},
      {"the closed directory by another path", [](const fs::path& d) {
         // The link is in the middle of the path, so it is resolved when the directory is opened;
         // the guard then compares the identity of drive itself.
         fs::create_directory_symlink(d / "drive", d / "user/drive"); }, "user/drive/x.txt",
       R::kClosedDirectory},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.setup) c.setup(dir_);
    // Taken after the setup, so that the links it makes are not mistaken for something the open
    // left.
    const std::vector<std::string> before = Tree(dir_);
    try {
      OpenForWriting(Path(c.path), guard_, true, Streams::kRefused);
      ADD_FAILURE() << "opened";
    } catch (const WriteRefused& refused) {
      EXPECT_EQ(c.refusal, refused.refusal);
    }
    EXPECT_EQ(before, Tree(dir_)) << "nothing made";
  }
  EXPECT_EQ("AAA data", ReadAll(dir_ / "db/AAA"));
  EXPECT_EQ("KOO data", ReadAll(dir_ / "db/koo"));
  EXPECT_EQ("COO data", ReadAll(dir_ / "drive/COO"));
  // Nothing was left locked.
  const int fd = open(Path("db/AAA").c_str(), O_RDONLY | O_CLOEXEC);
  // A flock belongs to the open file description, so a descriptor leaked by a refused open would
  // conflict here even within this one process.
  EXPECT_EQ(0, flock(fd, LOCK_EX | LOCK_NB));
  close(fd);
}

TEST_F(WriteTargetTest, OpensFollowsAndMakesWithoutTruncating) {
  WriteTarget existing = OpenForWriting(Path("user/notes.txt"), guard_, true, Streams::kRefused);
  EXPECT_FALSE(existing.created);
  EXPECT_EQ(4, existing.status.size) << "never truncated";
  // Locked against another run while it is open.
  const int other = open(Path("user/notes.txt").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB));
  try {
    OpenForWriting(Path("user/notes.txt"), guard_, true, Streams::kRefused);
    ADD_FAILURE() << "opened twice";
  } catch (const Failure& f) {
    EXPECT_EQ(kFileAlreadyOpen, f.code);
  }
  // Closes the only descriptor that holds the lock, which releases it.
  existing.fd = UniqueFd();
  EXPECT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
  // Must come before the next open: the lock just taken through this descriptor would make it fail
  // with kFileAlreadyOpen.
  close(other);

  fs::create_symlink("notes.txt", dir_ / "user/link");
  WriteTarget followed = OpenForWriting(Path("user/link"), guard_, true, Streams::kRefused);
  EXPECT_EQ(Path("user/notes.txt"), followed.path);

  fs::create_symlink("new/../made.txt", dir_ / "user/dangling");
  // The link's target passes through new, so that directory must exist before the open even though
  // the file ends up beside it.
  fs::create_directory(dir_ / "user/new");
  WriteTarget made = OpenForWriting(Path("user/dangling"), guard_, true, Streams::kRefused);
  EXPECT_TRUE(made.created);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "user/made.txt")) << "made where the link points";
  EXPECT_TRUE(fs::is_symlink(dir_ / "user/dangling"));
}

TEST_F(WriteTargetTest, WhatIsNoWritableRegularFileFails) {
  ASSERT_EQ(0, mkfifo(Path("user/fifo").c_str(), 0600));
  // A link to itself: every pass finds the same link again, until the 41 passes that kMaxLinks =
  // 40 allows are used up.
  fs::create_symlink("loop", dir_ / "user/loop");
  struct Case {
    const char* path;
    int code;
  };
  // A directory has execute bits too, but RefuseExecutables applies to regular files only, so
  // "user" ends in a Failure and not in WriteRefused. The last two paths fail with ENOENT and
  // ENOTDIR, which share one code.
  for (const Case& c : {Case{"user", kPathFileAccessError}, Case{"user/", kPathFileAccessError},
                        Case{"user/fifo", kPathFileAccessError},  // without waiting for a reader
                        Case{"user/loop", kPathFileAccessError},
                        Case{"nodir/x.txt", kPathNotFound}, Case{"user/notes.txt/x", kPathNotFound}}) {
    SCOPED_TRACE(c.path);
    try {
      OpenForWriting(Path(c.path), guard_, true, Streams::kRefused);
      ADD_FAILURE() << "opened";
    } catch (const Failure& f) {
      EXPECT_EQ(c.code, f.code);
    }
  }
  // What is refused for its kind is never opened: opening a device may act on it.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch starts after the table above, so only the next call can raise an event. The test
  // counts on the O_PATH look not being reported as an open.
  ASSERT_GE(inotify_add_watch(watch, Path("user/fifo").c_str(), IN_OPEN), 0);
  EXPECT_THROW(OpenForWriting(Path("user/fifo"), guard_, true, Streams::kRefused), Failure);
  // Room for one event with the longest name; a buffer too small would also make read return -1
  // and hide an open.
  char event[sizeof(inotify_event) + 256];
  EXPECT_EQ(-1, read(watch, event, sizeof event)) << "the FIFO was opened";
  close(watch);
  // A stream the caller takes is written where it stands.
  const int reader = open(Path("user/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The reader must be open already: without one the write-only open gets ENXIO and then waits for
  // a reader, which would hang this single thread.
  WriteTarget fifo = OpenForWriting(Path("user/fifo"), guard_, false, Streams::kWritten);
  EXPECT_TRUE(fifo.stream);
  TargetWriter writer(std::move(fifo));
  writer.Write("through");
  writer.Commit();
  char got[16] = {};
  // The 7 bytes of "through" stay in the pipe after Commit has closed the writing end, as long as
  // the reader is open.
  EXPECT_EQ(7, read(reader, got, sizeof got));
  close(reader);
}

TEST_F(WriteTargetTest, ANewContentReplacesTheFileWholeKeepingItsModeOrNotAtAll) {
  // Set explicitly to 0600, so that the check after Commit does not depend on the umask.
  fs::permissions(dir_ / "user/notes.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("notes.txt", dir_ / "user/link");
  {
    // Each writer has its own scope: its destructor must clean up and release the lock before the
    // files are checked and opened again.
    TargetWriter writer(OpenForWriting(Path("user/link"), guard_, false, Streams::kWritten));
    writer.Write("half");
    // Destroyed before Commit: the old file stays, nothing beside it.
  }
  EXPECT_EQ("mine", ReadAll(dir_ / "user/notes.txt"));
  EXPECT_EQ((std::vector<std::string>{"link", "notes.txt"}), Tree(dir_ / "user"));
  {
    TargetWriter writer(OpenForWriting(Path("user/link"), guard_, false, Streams::kWritten));
    writer.Write("new ");
    writer.Write("table");
    writer.Commit();
  }
  EXPECT_EQ("new table", ReadAll(dir_ / "user/notes.txt"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "user/link")) << "the link followed, not replaced";
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(dir_ / "user/notes.txt").permissions());
  {
    // The open makes an empty fresh.csv at once, and the bytes go to a replacement beside it, so
    // two files have to disappear.
    TargetWriter writer(OpenForWriting(Path("user/fresh.csv"), guard_, false, Streams::kWritten));
    writer.Write("never finished");
  }
  EXPECT_FALSE(fs::exists(dir_ / "user/fresh.csv")) << "the file the open made is gone again";
  EXPECT_EQ((std::vector<std::string>{"link", "notes.txt"}), Tree(dir_ / "user"));
}

TEST_F(WriteTargetTest, ASignalRemovesTheNewFilesButNoFileThatTookTheirName) {
  {
    TargetWriter writer(OpenForWriting(Path("user/fresh.csv"), guard_, false, Streams::kWritten));
    writer.Write("half");
    // Called while the writer still lives; its destructor then finds the name gone and has nothing
    // left to remove.
    RemoveUnfinishedReplacements();  // as the handler of a signal that ends the process does
    EXPECT_EQ((std::vector<std::string>{"notes.txt"}), Tree(dir_ / "user"));
  }
  {
    TargetWriter writer(OpenForWriting(Path("user/fresh.csv"), guard_, false, Streams::kWritten));
    Write(dir_ / "user/theirs", "theirs");
    // theirs was written while the made file still stood, so the two have different inodes. After
    // the rename the name is the same but the identity is not, which is what saves the file.
    fs::rename(dir_ / "user/theirs", dir_ / "user/fresh.csv");
    RemoveUnfinishedReplacements();
    EXPECT_EQ("theirs", ReadAll(dir_ / "user/fresh.csv"));
    EXPECT_EQ((std::vector<std::string>{"fresh.csv", "notes.txt"}), Tree(dir_ / "user"));
  }
  // Checked again after the writer's destructor, which makes its own identity comparison before it
  // unlinks the name.
  EXPECT_EQ("theirs", ReadAll(dir_ / "user/fresh.csv"));
}

}  // namespace
}  // namespace platform
