/*
 * Checks the file layer against real temporary directories: names are resolved, opened, appended
 * to, read at positions and renamed through Files, and the result is compared with what is on the
 * host disk. A typical test puts files in a fresh TempDir, maps drive B onto it with FilesOn and
 * reaches them as "B:NAME". Expected failures go through FailureCode, which turns a thrown Failure
 * into its number, so that success (0) and failure compare alike. Tests of planned faults use
 * doubles::FaultyFiles, whose rules make a chosen host step fail. HOME and the working directory
 * belong to the whole process, so tests that change them put them back.
 */
#include "platform/files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doubles/faulty_files.h"
#include "platform/errors.h"
#include "platform/test_temp_dir.h"

namespace platform {
namespace {

// Files with drive B mapped onto the temporary directory.
Files FilesOn(const TempDir& dir) {
  DriveMap drives;
  drives.Map('B', dir.path());
  return Files(drives);
}

// Gives 0 when action returns normally, so one comparison covers both outcomes. Each caught
// Failure is also checked to carry the standard message of its number; that check does not stop
// the test, and the number is still returned. Exceptions of other types pass through to the test
// framework.
int FailureCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& f) {
    EXPECT_EQ(f.message, StandardMessage(f.code));
    return f.code;
  }
  return 0;
}

// ---- Name resolution

struct ResolveCase {
  const char* label;
  std::vector<std::string> files;  // a trailing '/' makes a directory
  const char* dos_name;
  const char* found;  // the entry found, or nullptr
  // Read only when found is nullptr; a row with a found entry is expected to give 0.
  int code;           // the failure otherwise
};

// Rows with several spellings of one name need a host file system that tells case apart. In
// "bytewise smallest" the winner is "Smith", because 'S' (0x53) sorts before 's' (0x73) and then
// "Sm" has no rival. 0x84 and 0x8E are the small and capital a umlaut of code page 437, yet they
// do not match, since only a to z fold. A name with nothing to look up gives 64, a missing file 53
// and a missing directory 76.
const ResolveCase kResolveCases[] = {
    {"exact", {"SMITH"}, "B:SMITH", "SMITH", 0},
    {"lower on disk", {"smith"}, "B:SMITH", "smith", 0},
    {"mixed case on disk", {"SmItH"}, "B:smith", "SmItH", 0},
    {"extension is part of the name", {"smith.txt"}, "B:SMITH", nullptr, 53},
    {"one trailing point dropped", {"smith"}, "B:SMITH.", "smith", 0},
    {"every trailing point dropped", {"smith", "smith."}, "B:SMITH..", "smith", 0},
    {"a name of points only names no file", {"..."}, "B:...", nullptr, 64},
    {"extension folds too", {"Help.Doc"}, "B:HELP.DOC", "Help.Doc", 0},
    {"directory with the name skipped", {"SMITH/"}, "B:SMITH", nullptr, 53},
    {"directory skipped for a file", {"SMITH/", "smith"}, "B:SMITH", "smith", 0},
    {"exact match beats folded", {"SMITH", "Smith", "smith"}, "B:Smith", "Smith", 0},
    {"bytewise smallest folded wins", {"smith", "sMITH", "Smith"}, "B:SMITH", "Smith", 0},
    {"high bytes compare raw", {"\x84X"}, "B:\x8eX", nullptr, 53},
    {"high bytes match exactly", {"\x84x"}, "B:\x84X", "\x84x", 0},
    {"missing file", {"OTHER"}, "B:SMITH", nullptr, 53},
    {"path through folded directory", {"sub/", "sub/koo"}, "B:SUB\\KOO", "sub/koo", 0},
    {"forward slash too", {"sub/", "sub/koo"}, "B:\\Sub/Koo", "sub/koo", 0},
    {"missing directory", {"sub/"}, "B:NOSUCH\\KOO", nullptr, 76},
    {"file is no directory", {"sub"}, "B:SUB\\KOO", nullptr, 76},
    {"no name at all", {}, "B:", nullptr, 64},
};

TEST(FilesResolveTest, FindsNamesLikeDos) {
  for (const ResolveCase& c : kResolveCases) {
    TempDir dir;
    for (const std::string& f : c.files) {
      // Entries are made in the order listed, so a row names a directory before the files inside
      // it.
      if (f.back() == '/') {
        dir.Dir(f);
      } else {
        dir.Put(f, "x");
      }
    }
    Files files = FilesOn(dir);
    if (c.found != nullptr) {
      std::string path;
      EXPECT_EQ(0, FailureCode([&] { path = files.Resolve(c.dos_name); })) << c.label;
      // The path must carry the spelling found on disk, not the one asked for: "B:smith" gives
      // "SmItH".
      EXPECT_EQ(dir.path() + "/" + c.found, path) << c.label;
    } else {
      EXPECT_EQ(c.code, FailureCode([&] { files.Resolve(c.dos_name); })) << c.label;
    }
  }
}

// HOME set for one test, and put back afterwards.
class HomeSetTo {
 public:
  explicit HomeSetTo(const char* home) {
    // Copied before setenv or unsetenv runs, because either may invalidate the string that getenv
    // points to.
    if (const char* old = getenv("HOME")) old_ = old;
    if (home != nullptr) {
      setenv("HOME", home, 1);
    } else {
      unsetenv("HOME");
    }
  }
  ~HomeSetTo() {
    if (old_) {
      setenv("HOME", old_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  // Empty when HOME was not set at all, which differs from HOME set to an empty string; the
  // destructor puts back whichever it was.
  std::optional<std::string> old_;
};

TEST(FilesResolveTest, TildeGoesFromTheHomeDirectoryAsItIs) {
  TempDir dir;
  dir.Dir("Home/Sub");
  dir.Put("Home/out.txt", "");
  // Directories really named "~" and "~ann" stand in the working directory as decoys. If the tilde
  // were taken as an ordinary name, "~\SUB\NEW.TXT" would resolve here as well, and only the
  // expected path under Home tells the two apart.
  dir.Dir("~/Sub");
  dir.Dir("~ann");
  const std::string work = dir.path();
  const struct {
    const char* home;  // HOME, after the temporary directory's path; nullptr: unset
    const char* name;
    const char* found;  // the host path: "@" stands for the temporary directory's path
    int code;
  } kCases[] = {
      {"/Home", "~/OUT.TXT", "@/Home/out.txt", 0},  // the rest is matched in any case
      {"/Home", "~\\SUB\\NEW.TXT", "@/Home/Sub/NEW.TXT", 0},
      {"/home", "~/NEW.TXT", nullptr, 76},          // $HOME itself is not case-matched
      {"/Home", "~", nullptr, 64},                  // the directory is no file
      {"/Home", "~ANN/NEW.TXT", "~ann/NEW.TXT", 0},  // ~user is a name like any other
      {"/Home", "./~/SUB/NEW.TXT", "./~/Sub/NEW.TXT", 0},  // the directory named ~
      {"/Home", "~NEW.TXT", "~NEW.TXT", 0},
      {nullptr, "~/NEW.TXT", nullptr, 76},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  // Names without a drive resolve against the working directory and give relative paths, such as
  // "~ann/NEW.TXT", so the test has to stand in the directory that holds them.
  std::filesystem::current_path(work);
  for (const auto& c : kCases) {
    const std::string value = c.home == nullptr ? "" : work + c.home;
    // Lives until the end of this round, so HOME holds the row's value while the name is resolved
    // and is restored before the next row.
    const HomeSetTo set(c.home == nullptr ? nullptr : value.c_str());
    Files files;
    std::string path;
    EXPECT_EQ(c.code, FailureCode([&] { path = files.ResolveForCreate(c.name); }))
        << c.name << " with HOME " << value;
    if (c.found == nullptr) continue;
    std::string expected = c.found;
    // "@/Home/out.txt" becomes the temporary directory's path plus "/Home/out.txt"; expected paths
    // without the "@" stay relative.
    if (expected[0] == '@') expected = work + expected.substr(1);
    EXPECT_EQ(expected, path) << c.name;
  }
  {
    // An empty HOME counts as no home, with the same 76 as an unset one, rather than turning
    // "~/NEW.TXT" into "/NEW.TXT" at the host's root.
    const HomeSetTo empty("");
    EXPECT_EQ(76, FailureCode([&] { Files().ResolveForCreate("~/NEW.TXT"); }));
  }
  std::filesystem::current_path(before);
}

// "Koo" equals neither name exactly, so the folded match decides: "KOO" wins because 'K' sorts
// before 'k', although "koo" was made first.
TEST(FilesResolveTest, CaseVariantPairGivesSameWinnerEveryTime) {
  TempDir dir;
  dir.Put("koo", "1");
  dir.Put("KOO", "2");
  Files files = FilesOn(dir);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dir.path() + "/KOO", files.Resolve("B:Koo"));
}

TEST(FilesResolveTest, NoCacheSeesADiskChange) {
  TempDir dir;
  Files files = FilesOn(dir);
  // The same Files object is asked before and after the file appears, so a remembered miss would
  // show up in the second lookup.
  EXPECT_EQ(53, FailureCode([&] { files.Resolve("B:ABA"); }));
  dir.Put("aba", "");
  EXPECT_EQ(dir.path() + "/aba", files.Resolve("B:ABA"));
}

TEST(FilesResolveTest, ForCreateKeepsNameAsGivenInFoundDirectory) {
  TempDir dir;
  dir.Dir("Out");
  dir.Put("old.txt", "");
  dir.Dir("TAKEN");
  Files files = FilesOn(dir);
  // The directory takes its spelling from the disk ("Out"), while the new file keeps the one given
  // ("NEW.TXT").
  EXPECT_EQ(dir.path() + "/Out/NEW.TXT", files.ResolveForCreate("B:OUT\\NEW.TXT"));
  EXPECT_EQ(dir.path() + "/old.txt", files.ResolveForCreate("B:OLD.TXT"));
  EXPECT_EQ(76, FailureCode([&] { files.ResolveForCreate("B:NOSUCH\\NEW.TXT"); }));
  // Asked in another case on purpose: the directory TAKEN blocks the name, even though a host that
  // tells case apart could hold "taken" beside it.
  EXPECT_EQ(75, FailureCode([&] { files.ResolveForCreate("B:taken"); }));
}

TEST(FilesResolveTest, DriveWithoutDirectoryIsAnEmptyDrive) {
  TempDir dir;
  DriveMap drives;
  // Mapped with a small letter and then used as both "A:" and "a:", so the drive letter must match
  // in either case.
  drives.Map('a', dir.path() + "/gone");
  Files files(drives);
  EXPECT_EQ(53, FailureCode([&] { files.Resolve("A:ABA"); }));  // the disk prompt can ask again
  EXPECT_EQ(76, FailureCode([&] { files.ResolveForCreate("a:OUT.TXT"); }));
  // Still 53, as the refused ResolveForCreate must not have made the directory.
  EXPECT_EQ(53, FailureCode([&] { files.Resolve("A:ABA"); }));
}

TEST(FilesResolveTest, DefaultDrivesLiveUnderDrivesInStartDirectory) {
  TempDir dir;
  dir.Dir("drives/b");
  dir.Put("drives/b/aba", "");
  dir.Put("here", "");
  char old[4096];
  ASSERT_NE(nullptr, getcwd(old, sizeof old));
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  // Built while the temporary directory is the working directory; the checks on its paths come
  // after the change back, where a path kept relative would lead elsewhere.
  DriveMap drives;
  Files files(drives);
  std::string relative = files.Resolve("HERE");
  ASSERT_EQ(0, chdir(old));
  // The working directory is reported with symbolic links resolved, while the temporary path may
  // run through one, so the expected paths start from the canonical form.
  std::string real = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(real + "/drives/b", drives.HostDir('B'));  // absolute: kept after chdir
  EXPECT_EQ(real + "/drives/b/aba", files.Resolve("b:ABA"));
  EXPECT_EQ("here", relative);
  EXPECT_EQ(std::nullopt, drives.HostDir('1'));
}

// ---- Sequential reading

std::string ReadAll(SequentialFile& file) {
  // AtEnd must be asked before each Get: at the end Get returns -1, which the cast would turn into
  // a stray 0xFF byte.
  std::string out;
  while (!file.AtEnd()) out += static_cast<char>(file.Get());
  return out;
}

TEST(SequentialFileTest, ReadsAcrossBufferBoundaries) {
  TempDir dir;
  std::string bytes;
  // Three full buffers and 5 bytes more make the reader refill several times. The letters repeat
  // every 23 bytes, so a skipped or repeated buffer breaks the pattern unless its size is a
  // multiple of 23.
  for (std::size_t i = 0; i < 3 * SequentialFile::kBufferSize + 5; ++i) bytes += static_cast<char>('A' + i % 23);
  dir.Put("ABA", bytes);
  Files files = FilesOn(dir);
  auto file = files.OpenSequential("B:ABA");
  EXPECT_EQ(bytes, ReadAll(*file));
  EXPECT_EQ(-1, file->Peek());
  EXPECT_EQ(-1, file->Get());
}

TEST(SequentialFileTest, EndMarkEndsTheTextEvenAtTheBufferBoundary) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string text;
  };
  const std::string full(SequentialFile::kBufferSize, 'x');
  // The literals are split after \x1a because C++ would otherwise read the following C and D as
  // further hex digits. In the last row the mark is the first byte of the second buffer, so the
  // end shows only after a refill.
  const Case cases[] = {
      {"mark in middle", std::string("AB\x1a" "CD", 5), "AB"},
      {"mark first", std::string("\x1a" "CD", 3), ""},
      {"no mark", "ABC", "ABC"},
      {"empty", "", ""},
      {"mark starts second buffer", full + "\x1a" + "junk", full},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Put("F", c.bytes);
    Files files = FilesOn(dir);
    auto file = files.OpenSequential("B:F");
    EXPECT_EQ(c.text, ReadAll(*file)) << c.label;
  }
}

// ---- Appending

TEST(AppendFileTest, WritesOverTheEndMarkOfTheLastClose) {
  const std::string tail120(120, 't');
  const std::string head200(200, 'h');
  struct Case {
    const char* label;
    // Kept apart from before, since a missing file and an empty one both have no text yet take
    // different ways through OpenAppend.
    bool exists;
    std::string before;
    std::string after;  // after writing "NEW\r\n" and closing with the end mark
  };
  // Only a mark within the last 128 bytes counts. "A", the mark and 127 letters make 129 bytes
  // with the mark 128 from the end, so the text is cut there and gives "ANEW". One letter more
  // puts the mark 129 from the end, and the whole file is kept and added to. In the last row the
  // mark stands 121 bytes from the end, so it and the 120 bytes after it go.
  const Case cases[] = {
      {"no file", false, "", "NEW\r\n\x1a"},
      {"empty file", true, "", "NEW\r\n\x1a"},
      {"ends with mark", true, "OLD\r\n\x1a", "OLD\r\nNEW\r\n\x1a"},
      {"no mark", true, "OLD\r\n", "OLD\r\nNEW\r\n\x1a"},
      {"first mark in window wins, junk cut", true, "OLD\x1a" "junk\x1a" "more",
       "OLDNEW\r\n\x1a"},
      {"mark before the last 128 bytes kept", true, "A\x1a" + head200,
       "A\x1a" + head200 + "NEW\r\n\x1a"},
      {"mark 128 bytes from the end", true, "A\x1a" + std::string(127, 'h'), "ANEW\r\n\x1a"},
      {"mark 129 bytes from the end kept", true, "A\x1a" + std::string(128, 'h'),
       "A\x1a" + std::string(128, 'h') + "NEW\r\n\x1a"},
      {"mark then 120 bytes of junk", true, head200 + "\x1a" + tail120,
       head200 + "NEW\r\n\x1a"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.exists) dir.Put("OUT.TXT", c.before);
    Files files = FilesOn(dir);
    auto file = files.OpenAppend("B:OUT.TXT");
    file->Write("NEW\r\n");
    file->Close(true);
    EXPECT_EQ(c.after, dir.Get("OUT.TXT")) << c.label;
  }
}

TEST(AppendFileTest, TwoAppendsLeaveOneFinalEndMark) {
  TempDir dir;
  Files files = FilesOn(dir);
  for (const char* line : {"ONE\r\n", "TWO\r\n"}) {
    // Each round's file is closed before the next opens it, and the second open has to find the
    // mark the first Close wrote and write over it.
    auto file = files.OpenAppend("B:out.txt");
    file->Write(line);
    file->Close(true);
  }
  EXPECT_EQ("ONE\r\nTWO\r\n\x1a", dir.Get("out.txt"));
}

TEST(AppendFileTest, ExistingFileFoundInAnyCaseAndCloseWithoutMark) {
  TempDir dir;
  dir.Put("out.txt", "OLD\x1a");
  Files files = FilesOn(dir);
  {
    auto file = files.OpenAppend("B:OUT.TXT");
    file->Write("NEW");
  }  // closed by the destructor, without a mark
  // The old mark was written over and the destructor adds none, so "OLD" plus mark becomes plain
  // "OLDNEW".
  EXPECT_EQ("OLDNEW", dir.Get("out.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/OUT.TXT"));
}

// A line longer than the room left, or than the whole buffer, reaches the file whole and in
// its place among short ones.
TEST(AppendFileTest, LinesOfAnyLengthReachTheFileWhole) {
  TempDir dir;
  Files files = FilesOn(dir);
  auto file = files.OpenAppend("B:OUT.TXT");
  std::string written;
  // The first line takes 13 bytes with its line end and bar, the second kWriteBuffer - 17, which
  // leaves 4 bytes of the buffer. The 5000-byte line therefore exceeds the room left, and the next
  // one exceeds a whole buffer. Length 0 writes a bare line end.
  const std::size_t lengths[] = {10, AppendFile::kWriteBuffer - 20, 5000,
                                 3 * AppendFile::kWriteBuffer + 7, 0, 33};
  char fill = 'a';
  for (const std::size_t length : lengths) {
    // Each line has a letter of its own, so lines that are swapped, cut or repeated show in the
    // comparison.
    const std::string line(length, fill++);
    file->WriteLine(line);
    written += line + "\r\n";
    file->Write("|");
    written += "|";
  }
  file->Flush();
  EXPECT_EQ(written, dir.Get("OUT.TXT"));
  file->Close(true);
  EXPECT_EQ(written + "\x1a", dir.Get("OUT.TXT"));
}

// Lines collect in memory until a buffer is full, a flush, or a due check after the delay. A
// burst of lines makes the due checks look at the clock seldom, once in up to 64 calls: a line
// that has waited is written within that many.
TEST(AppendFileTest, LinesReachTheFileWhenTheBufferFillsOrOnceTheyHaveWaited) {
  TempDir dir;
  Files files = FilesOn(dir);
  auto file = files.OpenAppend("B:OUT.TXT");
  std::string written;
  // The burst is 1000 lines of 21 bytes, 21000 in all. The check below that nothing is on disk
  // holds only while kWriteBuffer is larger than that and the loop ends within kWriteDelayNs.
  for (int i = 0; i < 1000; ++i) {
    file->WriteLine("a line of the burst");
    written += "a line of the burst\r\n";
  }
  EXPECT_EQ("", dir.Get("OUT.TXT")) << "not full, not due";
  // usleep takes microseconds, hence the division by 1000; twice the delay makes sure the lines
  // are due.
  usleep(2 * AppendFile::kWriteDelayNs / 1000);
  for (int i = 0; i < 64; ++i) file->FlushIfDue();
  EXPECT_EQ(written, dir.Get("OUT.TXT")) << "due after the delay";

  // The due write has emptied the buffer, so a block of exactly kWriteBuffer bytes fills it and
  // must reach the disk without a flush or close.
  const std::string block(AppendFile::kWriteBuffer, 'x');
  file->Write(block);
  written += block;
  EXPECT_EQ(written, dir.Get("OUT.TXT")) << "a full buffer is written at once";
  file->Close(false);
}

// ---- Reading at byte positions

TEST(RandomFileTest, ReadsAtOneBasedPositionsAndRefusesShortReads) {
  TempDir dir;
  dir.Put("HELP.DOC", "0123456789");
  Files files = FilesOn(dir);
  auto file = files.OpenRandom("B:help.doc", false);
  EXPECT_EQ("0123", file->Read(1, 4));
  EXPECT_EQ("89", file->Read(9, 2));
  EXPECT_EQ(10, file->Size());
  // Position 9 is the ninth byte, so two bytes give "89" and three would need an eleventh byte. A
  // short read fails with 62 instead of returning the part that exists, and so does one starting
  // past the end.
  EXPECT_EQ(62, FailureCode([&] { file->Read(9, 3); }));
  EXPECT_EQ(62, FailureCode([&] { file->Read(20, 1); }));
}

TEST(RandomFileTest, WritesInPlace) {
  TempDir dir;
  dir.Put("PROG", "aaaaZXZXaaaa");
  Files files = FilesOn(dir);
  auto file = files.OpenRandom("B:PROG", true);
  file->Write(5, "QQQQ");
  // Closes the file before its bytes are read back. Position 5 is the fifth byte, so the four
  // bytes before it stay as they were.
  file.reset();
  EXPECT_EQ("aaaaQQQQaaaa", dir.Get("PROG"));
}

// ---- Renaming

TEST(FilesRenameTest, RefusesMissingSourceAndTakenTarget) {
  TempDir dir;
  dir.Put("quorbix.exe", "1");
  dir.Put("other.exe", "2");
  Files files = FilesOn(dir);
  EXPECT_EQ(53, FailureCode([&] { files.Rename("B:NOSUCH.EXE", "B:NEW.EXE"); }));
  EXPECT_EQ(58, FailureCode([&] { files.Rename("B:QUORBIX.EXE", "B:OTHER.EXE"); }));
  EXPECT_EQ(76, FailureCode([&] { files.Rename("B:QUORBIX.EXE", "B:NOSUCH\\NEW.EXE"); }));
  // Works only if the three refused renames left the source in place, and so checks that too.
  files.Rename("B:QUORBIX.EXE", "B:NEW.EXE");
  EXPECT_EQ("1", dir.Get("NEW.EXE"));
  EXPECT_EQ(53, FailureCode([&] { files.Resolve("B:QUORBIX.EXE"); }));
}

// ---- Planned faults

TEST(FaultPlanTest, RuleFiresAfterItsPassesOnMatchingPathsOnly) {
  TempDir dir;
  dir.Put("ABA", "x");
  dir.Put("KOO", "y");
  DriveMap drives;
  drives.Map('B', dir.path());
  doubles::FaultyFiles files(drives);
  // The last two numbers let one matching open pass and then make one fail, so three opens of ABA
  // give 0, 71 and 0.
  files.faults().rules.push_back({doubles::FaultPlan::Op::kOpen, "/ABA", 71, 1, 1});
  EXPECT_EQ(0, FailureCode([&] { files.OpenSequential("B:ABA"); }));   // passed by "after"
  EXPECT_EQ(71, FailureCode([&] { files.OpenSequential("B:ABA"); }));  // fires once
  EXPECT_EQ(0, FailureCode([&] { files.OpenSequential("B:ABA"); }));   // used up
  EXPECT_EQ(0, FailureCode([&] { files.OpenSequential("B:KOO"); }));

  // Assigning the list drops the earlier rules; with the last two numbers left out, a rule fires
  // on the first matching call.
  files.faults().rules = {{doubles::FaultPlan::Op::kRead, "", 57}};
  EXPECT_EQ(57, FailureCode([&] { files.OpenSequential("B:KOO")->Get(); }));
  files.faults().rules = {{doubles::FaultPlan::Op::kWrite, "OUT", 61}};
  auto out = files.OpenAppend("B:OUT");
  // Fails on the call itself, although a single byte would otherwise wait in the append buffer.
  EXPECT_EQ(61, FailureCode([&] { out->Write("x"); }));
  files.faults().rules = {{doubles::FaultPlan::Op::kClose, "", 72}};
  EXPECT_EQ(72, FailureCode([&] { out->Close(false); }));
  files.faults().rules = {{doubles::FaultPlan::Op::kRename, "", 70}};
  // KOO exists and NEW is free, so the names pass their checks and the planned fault at the host
  // step is what comes back, not 53 or 58.
  EXPECT_EQ(70, FailureCode([&] { files.Rename("B:KOO", "B:NEW"); }));
}

// ---- Failure numbers

TEST(FailureTest, CarriesTheStandardMessage) {
  EXPECT_STREQ("File not found", Failure(53).what());
  EXPECT_STREQ("Path not found", Failure(76).what());
  EXPECT_STREQ("Path/File access error", Failure(75).what());
  EXPECT_STREQ("Disk-media error", StandardMessage(72));
  // A number without a message of its own gets this text.
  EXPECT_STREQ("Unprintable error", StandardMessage(1));
  EXPECT_STREQ("Bad file number", Failure(kBadFileNumber).what());  // a closed channel read
  EXPECT_EQ(Operation::kDataFileOpen, Failure(53, Operation::kDataFileOpen).operation);
  EXPECT_EQ(53, FailureCodeFromErrno(ENOENT));
  EXPECT_EQ(61, FailureCodeFromErrno(ENOSPC));
  // EXDEV is what the host reports for a rename from one file system to another.
  EXPECT_EQ(74, FailureCodeFromErrno(EXDEV));
}

// A failing open, read or rename names the file and the directory it was looked for in, for
// the fatal report; a name from the host's root is its own place.
TEST(FailureTest, FileFailuresSayWhere) {
  TempDir dir;
  dir.Put("ABA", "x");
  DriveMap drives;
  drives.Map('B', dir.path());
  doubles::FaultyFiles files(drives);
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    const char* name;
    std::function<void()> action;
    int code;
    std::string where;
  };
  // The actions capture files and dir by reference and run only in the loop below. A name that
  // cannot be opened is reported with the drive's directory, even when a directory further down is
  // the missing part. A failed read comes after the name was resolved, so it reports the host path
  // instead. That row comes last because the rule it sets stays in files.
  const Case cases[] = {
      {"data file on a drive", [&] { files.OpenSequential("B:KOO"); }, 53, "B:KOO in " + dir.path()},
      {"data file here", [&] { files.OpenSequential("QUORBIX-NO-SUCH"); }, 53,
       "QUORBIX-NO-SUCH in " + cwd},
      {"output file in a missing directory", [&] { files.OpenAppend("B:NODIR\\OUT.TXT"); }, 76,
       "B:NODIR\\OUT.TXT in " + dir.path()},
      {"from the root", [&] { files.OpenSequential("/quorbix-no-such-dir/KOO"); }, 76,
       "/quorbix-no-such-dir/KOO"},
      {"file read at positions", [&] { files.OpenRandom("B:HELP.DOC", false); }, 53,
       "B:HELP.DOC in " + dir.path()},
      {"rename", [&] { files.Rename("B:OLD.EXE", "B:NEW.EXE"); }, 53, "B:OLD.EXE in " + dir.path()},
      {"read", [&] {
         files.faults().rules = {{doubles::FaultPlan::Op::kRead, "ABA", 57}};
         files.OpenSequential("B:ABA")->Get();
       }, 57, dir.path() + "/ABA"},
  };
  for (const Case& c : cases) {
    // Caught here rather than through FailureCode, which would give back the number alone and lose
    // where.
    try {
      c.action();
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(c.code, f.code) << c.name;
      EXPECT_EQ(c.where, f.where) << c.name;
      EXPECT_EQ(std::string(StandardMessage(c.code)) + ": " + c.where, FailureReport(f)) << c.name;
    }
  }
  EXPECT_EQ("File not found", FailureReport(Failure(53)));  // nothing more known
}

TEST(FilesOpenTest, UnreadableFileIsPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  std::string path = dir.Put("ABA", "x");
  chmod(path.c_str(), 0);
  Files files = FilesOn(dir);
  // The name still resolves, since finding it needs access to the directory only; the refusal
  // comes from the open and gives 70, not 53.
  EXPECT_EQ(70, FailureCode([&] { files.OpenSequential("B:ABA"); }));
}

}  // namespace
}  // namespace platform
