// The output file selection on real files in a temporary current directory: the checks on the
// typed name, the reuse of the open file, the end mark of a file given up, and the open failures.
#include "screen/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"

namespace screen {
namespace {

// Written in capitals, because the selection compares them with the answer after TypedOutputName
// has raised it: zeh becomes ZEH and matches, while AAA.TXT is a different name and passes.
const std::vector<std::string> kReserved = {"AAA", "KOO", "ZEH"};
// The data drive of the selection: none on a hard disk, B: in a floppy configuration.
constexpr std::optional<char> kHardDisk = std::nullopt;
constexpr std::optional<char> kFloppyB = 'B';

// Binary, so that CR LF and the end mark, byte 26, are compared as they stand in the file. A file
// that cannot be opened reads as an empty string, so an empty result alone does not show that the
// file exists.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own temporary directory as the current directory of the process, with a
// console, an output and a status line wired together as one program would have them. The typed
// names are relative, so whatever a selection creates lands in that directory and goes away with
// it.
class OutputFileTest : public testing::Test {
 protected:
  OutputFileTest() {
    // mkdtemp replaces the X characters in place, so it needs a writable string and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbix-out-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directories("drives/A");
    // The directory behind drive B: the answer b:out in the name cases ends up as drives/B/OUT.
    std::filesystem::create_directories("drives/B");
    files_ = std::make_unique<platform::Files>();  // drives A and B from here
  }
  ~OutputFileTest() override {
    // Closed while its directory still exists, which also writes the end mark; with no file open
    // this does nothing. The current directory is then left before it is removed, so the process
    // is not stranded in a deleted one.
    output_.CloseFile();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  // One selection as the menu runs it: file output on and " FILE ON " shown first.
  void Select(const std::string& keys, std::optional<char> data_drive = kHardDisk,
              const ProtectedFiles& protected_files = nullptr) {
    terminal_.Type(keys);
    // Cleared so that Dialogue() sees the lines of this selection alone when a test selects
    // several times.
    console_.ClearAll();
    // Has to be on beforehand: SelectOutputFile leaves the switch as it is when a file is chosen
    // and turns it off on an empty answer with no name to repeat.
    output_.switches().file = true;
    status_.ShowIndicator(StatusLine::Indicator::kFile, " FILE ON ");
    SelectOutputFile(output_, status_, *files_, data_drive, kReserved, protected_files);
  }
  // The rows of the screen from the first "(RETURN" line on, without trailing blanks.
  std::vector<std::string> Dialogue() const {
    std::vector<std::string> rows = base::ScreenRows(screen_);
    rows.pop_back();  // the status line
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& r : rows) {
      // rfind from position 0 tests for a prefix. Once set the flag stays on, so the answers and
      // messages below the first question are taken whatever they begin with.
      started = started || r.rfind("(RETURN", 0) == 0;
      // Each round of the question opens with a line end of its own, which can leave empty rows
      // between rounds; the expected lists go without them.
      if (started && !r.empty()) out.push_back(r);
    }
    return out;
  }

  base::ScreenModel screen_;
  doubles::ScriptedTerminal terminal_;
  doubles::RecordingPrinter printer_;
  Console console_{screen_, terminal_};
  // Declared after the console, because ~Output still calls the console to take its flush callback
  // back, and members are destroyed in reverse order of declaration.
  Output output_{console_, printer_};
  StatusLine status_{output_};
  std::unique_ptr<platform::Files> files_;

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

// The hint about path names is shown when no data drive is given; with one, the shorter text below
// is expected.
const std::string kAskHard = "(RETURN to repeat last filename; path names may be used)";
const std::string kAskFloppy = "(RETURN to repeat last filename)";

// One selection that starts with no file open. open_name decides more than the name: when it is
// not empty, the file must be open, the file switch on and the indicator still on the status line;
// when it is empty, all three must be off.
struct NameCase {
  const char* name;
  std::optional<char> data_drive;
  const char* keys;
  std::vector<std::string> dialogue;
  const char* open_name;  // "" when no file is open afterwards
};

// The selection writes eight blanks after each answer, so a message follows on the same row as
// what was typed. Cases that end in a refusal carry one more RETURN: the question comes again, and
// the empty answer, with no name to repeat, turns file output off.
const NameCase kNameCases[] = {
    {"empty first answer: no file", kHardDisk, "\r", {kAskHard, "name for output file:"}, ""},
    {"typed name in capitals", kHardDisk, "results.txt\r",
     {kAskHard, "name for output file: results.txt        RESULTS.TXT opened for append"},
     "RESULTS.TXT"},
    {"data-disk drive refused in a floppy configuration", kFloppyB, "b:out\r\r",
     {kAskFloppy, "name for output file: b:out        B: file not allowed", kAskFloppy,
      "name for output file:"},
     ""},
    {"the data-disk drive reached by its directory, refused in a floppy configuration", kFloppyB,
     "drives/b/out\r./DRIVES/B/new.\r\r",
     {kAskFloppy, "name for output file: drives/b/out        B: file not allowed", kAskFloppy,
      "name for output file: ./DRIVES/B/new.        B: file not allowed", kAskFloppy,
      "name for output file:"},
     ""},
    {"another drive's directory in a floppy configuration", kFloppyB, "drives/a/out\r",
     {kAskFloppy, "name for output file: drives/a/out        DRIVES/A/OUT opened for append"},
     "DRIVES/A/OUT"},
    {"the same name on a hard disk", kHardDisk, "b:out\r",
     {kAskHard, "name for output file: b:out        B:OUT opened for append"}, "B:OUT"},
    {"another drive in a floppy configuration", kFloppyB, "a:out\r",
     {kAskFloppy, "name for output file: a:out        A:OUT opened for append"}, "A:OUT"},
    {"file codes are reserved, with an extension they are not", kHardDisk, "AAA\rzeh\rAAA.TXT\r",
     {kAskHard, "name for output file: AAA        reserved name; pick another", kAskHard,
      "name for output file: zeh        reserved name; pick another", kAskHard,
      "name for output file: AAA.TXT        AAA.TXT opened for append"},
     "AAA.TXT"},
    {"points at the end of a name: the name without them, refused or shown alike", kHardDisk,
     "AAA..\rzeh.\rout..\r",
     {kAskHard, "name for output file: AAA..        reserved name; pick another", kAskHard,
      "name for output file: zeh.        reserved name; pick another", kAskHard,
      "name for output file: out..        OUT opened for append"},
     "OUT"},
    {"a blank inside the name", kHardDisk, "my file\r\r",
     {kAskHard, "name for output file: my file        no spaces allowed", kAskHard,
      "name for output file:"},
     ""},
    {"a directory that does not exist", kHardDisk, "nodir/x.txt\r\r",
     {kAskHard, "name for output file: nodir/x.txt        path not found", kAskHard,
      "name for output file:"},
     ""},
};

TEST_F(OutputFileTest, NameChecks) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    // Also forgets the file name, without which an empty answer in the next case would reopen the
    // dialogue's old choice instead of meaning no file.
    output_.CloseFile();
    try {
      Select(c.keys, c.data_drive);
    } catch (const platform::Failure& failure) {
      ADD_FAILURE() << "failure " << failure.code;
    } catch (const platform::EndOfInput&) {
      // Each case types just the answers it needs, so one question too many runs the script dry.
      // Catching it here marks this case as failed and lets the others run.
      ADD_FAILURE() << "asked once more than expected";
    }
    EXPECT_EQ(c.dialogue, Dialogue());
    EXPECT_EQ(c.open_name, output_.file_name());
    EXPECT_EQ(*c.open_name != '\0', output_.file_open());
    EXPECT_EQ(*c.open_name != '\0', output_.switches().file);
    const std::string status = screen_.RowText(25);
    EXPECT_EQ(*c.open_name != '\0', status.find(" FILE ON ") != std::string::npos) << status;
  }
  EXPECT_TRUE(std::filesystem::exists("RESULTS.TXT"));
  EXPECT_TRUE(std::filesystem::exists("OUT"));
  // The answer out.. has to make OUT itself, not a file that still carries a point.
  EXPECT_FALSE(std::filesystem::exists("OUT."));
  // Made by b:out in the hard disk case; the same target was refused when B was the data drive.
  EXPECT_TRUE(std::filesystem::exists("drives/B/OUT"));
  // A refusal must come before anything is created, so the refused new name has left no file
  // behind.
  EXPECT_FALSE(std::filesystem::exists("drives/B/NEW"));
  EXPECT_TRUE(std::filesystem::exists("drives/A/OUT"));
  EXPECT_FALSE(std::filesystem::exists("AAA"));
}

TEST_F(OutputFileTest, EmptyAnswerReusesTheOpenFileAndAnotherNameClosesIt) {
  Select("first.txt\r");
  // Kept to compare identity: the same pointer after a later selection shows that the open file
  // was carried over, where equal names would not tell it from a file closed and opened again.
  const platform::AppendFile* first = output_.file();
  output_.EmitLine("one");
  Select("\r");
  EXPECT_EQ(first, output_.file()) << "not opened again";
  EXPECT_EQ("name for output file:         FIRST.TXT opened for append", Dialogue()[1]);
  // Typed in full this time: the answer equals the stored name, so the selection ends before any
  // open is tried.
  Select("FIRST.TXT\r");
  EXPECT_EQ(first, output_.file()) << "the name of the open file";
  output_.EmitLine("two");
  // The new file is opened first and the earlier one closed after that, which gives FIRST.TXT its
  // byte 26. No end mark stands between one and two, because neither reuse closed the file.
  Select("second.txt\r");
  EXPECT_EQ("one\r\ntwo\r\n\x1a", ReadAll("FIRST.TXT")) << "closed with its end mark";
  output_.EmitLine("three");
  output_.CloseFile();
  EXPECT_EQ("three\r\n\x1a", ReadAll("SECOND.TXT"));
}

TEST_F(OutputFileTest, AppendingContinuesOverTheEndMark) {
  // The name on disk is in small letters and the answer is raised to OLD.TXT, yet this file must
  // be the one extended. Its end mark is overwritten by the new line, and closing adds a single
  // one at the end.
  std::ofstream("old.txt", std::ios::binary) << "earlier\r\n\x1a";
  Select("old.txt\r");
  output_.EmitLine("later");
  output_.CloseFile();
  EXPECT_EQ("earlier\r\nlater\r\n\x1a", ReadAll("old.txt")) << "found in any case, one end mark";
}

// Answers that cannot be opened as a writable regular file: each gets its message and the
// question again, and the file open before stays open, so that an empty answer reuses it.
struct UnwritableCase {
  const char* answer;
  const char* why;
  const char* message;
};
// The answers are typed as shown and raised to capitals by the selection, so adir has to find the
// directory adir and PIPE the link pipe. The message column separates a missing directory from a
// target that exists but cannot be written.
const UnwritableCase kUnwritable[] = {
    {"adir", "a directory", "cannot write there; pick another"},
    {".", "the current directory", "cannot write there; pick another"},
    {"fifo", "a FIFO, never waited for", "cannot write there; pick another"},
    {"device", "a character device", "cannot write there; pick another"},
    {"adir/", "a name ending in a separator", "cannot write there; pick another"},
    {"loop", "a symbolic link loop", "cannot write there; pick another"},
    {"readonly", "a file the user may not write (not for the superuser)",
     "cannot write there; pick another"},
    {"PIPE", "a link to a pipe's descriptor", "cannot write there; pick another"},
    {"nodir/x.txt", "a missing directory", "path not found"},
};

TEST_F(OutputFileTest, AnAnswerThatCannotBeWrittenIsAskedAgain) {
  std::filesystem::create_directory("adir");
  // Nobody reads from this FIFO, so a plain blocking open for writing would hang the test.
  ASSERT_EQ(0, mkfifo("fifo", 0600));
  const bool device = mknod("device", S_IFCHR | 0600, makedev(1, 3)) == 0;  // as /dev/null
  std::filesystem::create_symlink("loop", "loop");
  std::ofstream("readonly") << "kept";
  // File permissions do not hold back the superuser, which is why the loop leaves this case out
  // when run as root.
  std::filesystem::permissions("readonly", std::filesystem::perms::owner_read);
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  // The link leads through /proc to an open descriptor of this process, so the path resolves to a
  // pipe although it looks like a file in the directory.
  std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(pipe_fds[0]), "pipe");
  // Opened before the loop, so that each refusal has an open file it could wrongly close.
  Select("prev.txt\r");
  output_.EmitLine("before");
  for (const UnwritableCase& c : kUnwritable) {
    if (!device && std::string(c.answer) == "device") continue;  // mknod needs the superuser
    if (geteuid() == 0 && std::string(c.answer) == "readonly") continue;
    SCOPED_TRACE(std::string(c.answer) + ": " + c.why);
    // The first answer is refused; the second RETURN is the empty answer that must pick up
    // PREV.TXT again.
    Select(std::string(c.answer) + "\r\r");
    EXPECT_EQ((std::vector<std::string>{
                  kAskHard, "name for output file: " + std::string(c.answer) + "        " + c.message,
                  kAskHard, "name for output file:         PREV.TXT opened for append"}),
              Dialogue());
    EXPECT_TRUE(output_.file_open());
    EXPECT_EQ("PREV.TXT", output_.file_name());
  }
  output_.EmitLine("after");
  // Its contents are checked next: before and after must stand together with one byte 26 at the
  // end, since a close during any refusal would have put an end mark between them or lost a line.
  output_.CloseFile();
  EXPECT_EQ("before\r\nafter\r\n\x1a", ReadAll("PREV.TXT")) << "one file, kept open throughout";
  EXPECT_TRUE(std::filesystem::is_directory("adir"));
  EXPECT_TRUE(std::filesystem::is_fifo("fifo"));
  EXPECT_FALSE(std::filesystem::exists("NODIR"));
  EXPECT_EQ("kept", ReadAll("readonly"));
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Files the program reads, reached by spellings that are not a file code as typed: each is
// refused as a reserved name and asked again, and nothing is written to it.
struct SpellingCase {
  const char* answer;
  const char* why;
};
// Typed from inside db. The first becomes AAA and is caught by the list of reserved names; the
// others differ from every entry of that list and have to be stopped by the guard. Both ways give
// the same message.
const SpellingCase kProtectedSpellings[] = {
    {"AAA.", "the point is dropped"},
    {"./AAA", "the current directory on the way"},
    {"../db/aaa", "a path back into the directory"},
    {"../DB/./AAA", "a longer path, in capitals"},
    {"../link", "a symbolic link to a data file"},
    {"../hard", "a hard link to a data file"},
    {"drives/b/koo", "the data disk in the drive, reached by its directory"},
    {"help.doc", "the help file"},
    {"./HELP.DOC.", "the help file, spelt otherwise"},
    {"quorbix.exe", "the executable"},
};

TEST_F(OutputFileTest, ProtectedFilesAreRefusedWhateverTheSpelling) {
  std::filesystem::create_directory("db");
  std::ofstream("db/AAA", std::ios::binary) << "AAA,,,,\r\n";
  std::ofstream("drives/B/KOO", std::ios::binary) << "KOO,,,,\r\n";
  std::ofstream("db/HELP.DOC", std::ios::binary) << "help";
  // Mixed case on purpose: the answer quorbix.exe is raised to capitals and still has to lead to
  // this file.
  std::ofstream("db/Quorbix.EXE", std::ios::binary) << "program";
  std::filesystem::create_symlink("db/AAA", "link");
  // A hard link has a path of its own and no link to follow, so comparing resolved paths would
  // miss it; the file's identity has to be compared.
  std::filesystem::create_hard_link("db/AAA", "hard");
  // As the program names them, from its current directory db.
  const ProtectedFiles protected_files = [&] {
    // A fresh guard for each open, as SelectOutputFile calls the function anew each time. The
    // paths are relative, so they are right only while db is the current directory.
    platform::WriteGuard guard;
    for (const char* path : {"AAA", "drives/B/KOO", "HELP.DOC", "Quorbix.EXE"}) {
      guard.ProtectFile(path);
    }
    return guard;
  };
  std::filesystem::current_path("db");
  // Made again after the change of directory, so that the file access starts out from db like the
  // answers.
  files_ = std::make_unique<platform::Files>();
  // Through this link drives/b/koo, typed from db, reaches the same file that the guard names as
  // drives/B/KOO.
  std::filesystem::create_directory_symlink("../drives", "drives");
  for (const SpellingCase& c : kProtectedSpellings) {
    SCOPED_TRACE(std::string(c.answer) + ": " + c.why);
    // With no file name kept, the second RETURN ends the selection without a file, as the expected
    // dialogue has it.
    output_.CloseFile();
    Select(std::string(c.answer) + "\r\r", kHardDisk, protected_files);
    EXPECT_EQ((std::vector<std::string>{
                  kAskHard, "name for output file: " + std::string(c.answer) +
                                "        reserved name; pick another",
                  kAskHard, "name for output file:"}),
              Dialogue());
    EXPECT_FALSE(output_.file_open());
  }
  // Contents are compared in full, because even opening and closing a file with no line written
  // would add a byte 26.
  EXPECT_EQ("AAA,,,,\r\n", ReadAll("AAA"));
  EXPECT_EQ("KOO,,,,\r\n", ReadAll("../drives/B/KOO"));
  EXPECT_EQ("help", ReadAll("HELP.DOC"));
  EXPECT_EQ("program", ReadAll("Quorbix.EXE"));

  // A new file is never a protected one.
  Select("aaa.txt\r", kHardDisk, protected_files);
  EXPECT_EQ("AAA.TXT", output_.file_name());
  output_.CloseFile();
  std::filesystem::current_path("..");
}

// In a floppy configuration a symbolic link into the data drive's directory, one that leads
// to no file yet included, is refused like the drive letter: opening it would make the file
// on the disk in the drive.
TEST_F(OutputFileTest, ALinkIntoTheDataDriveIsRefusedLikeItsLetter) {
  // The target does not exist yet, so there is no file whose identity could be checked; the
  // refusal has to come from where the link leads.
  std::filesystem::create_symlink("drives/B/NEW", "NEW");
  std::filesystem::create_symlink(std::filesystem::absolute("drives/B/OLD"), "HOP");
  // Two links in a row, TWO to HOP to the absolute path in drive B, so following a single step
  // would not reveal the drive.
  std::filesystem::create_symlink("HOP", "TWO");
  std::filesystem::create_symlink("drives/A/OTHER", "OTHER");
  for (const char* answer : {"new", "two"}) {
    SCOPED_TRACE(answer);
    // No protected files are passed, so the closed directory of the data drive is the one thing
    // that can refuse these answers.
    Select(std::string(answer) + "\r\r", kFloppyB);
    const std::string refused =
        "name for output file: " + std::string(answer) + "        B: file not allowed";
    EXPECT_EQ((std::vector<std::string>{kAskFloppy, refused, kAskFloppy, "name for output file:"}),
              Dialogue());
    EXPECT_FALSE(output_.file_open());
  }
  // An open that creates files would have followed the links and made NEW or OLD here.
  EXPECT_TRUE(std::filesystem::is_empty("drives/B"));
  Select("other\r", kFloppyB);
  EXPECT_EQ("OTHER", output_.file_name()) << "a link into another drive is a file like any";
  output_.CloseFile();
  EXPECT_TRUE(std::filesystem::exists("drives/A/OTHER"));
}

// Another run holds the file open for its own lines: the answer is refused as in use, the file
// is left exactly as it was (not even cut at its end mark), and once the other run has let go
// the same answer opens it.
TEST_F(OutputFileTest, AFileAnotherRunHoldsIsInUse) {
  // Bytes stand after the end mark on purpose: opening for append cuts the file at the mark, so
  // their survival shows that the refused open changed nothing.
  std::ofstream("shared.txt", std::ios::binary) << "theirs\r\n\x1a" << "more of theirs\r\n";
  const int other = open("shared.txt", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // The lock belongs to this separate open of the file, so it conflicts with the one the selection
  // tries to take, even within one process. LOCK_NB keeps the test from waiting if it cannot be
  // had.
  ASSERT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
  Select("prev.txt\r");
  Select("shared.txt\r\r");
  EXPECT_EQ((std::vector<std::string>{
                kAskHard, "name for output file: shared.txt        file in use; pick another",
                kAskHard, "name for output file:         PREV.TXT opened for append"}),
            Dialogue());
  EXPECT_TRUE(output_.file_open()) << "the refusal leaves the open file alone";
  EXPECT_EQ("PREV.TXT", output_.file_name());
  EXPECT_EQ("", ReadAll("PREV.TXT")) << "not closed: no end mark";
  EXPECT_EQ("theirs\r\n\x1amore of theirs\r\n", ReadAll("shared.txt"));
  // Closing the last descriptor of that open releases the lock.
  close(other);
  Select("shared.txt\r");
  EXPECT_TRUE(output_.file_open());
  output_.EmitLine("mine");
  output_.CloseFile();
  // Everything from the old end mark on is gone: mine follows theirs directly, and closing adds
  // the new mark.
  EXPECT_EQ("theirs\r\nmine\r\n\x1a", ReadAll("shared.txt"));
}

// The lines emitted reach the file before the next keyboard wait shows, and before the search
// is called completed; a key test writes them once they have waited long enough.
class FlushCheckingTerminal : public doubles::ScriptedTerminal {
 public:
  using ScriptedTerminal::ScriptedTerminal;
  void WaitBegins(const base::ScreenModel& screen) override {
    // Read before the base class goes on, so each entry holds what had reached the file when the
    // wait began. Lines still buffered in the output would be missing from it.
    file_at_waits.push_back(ReadAll("lines.txt"));
    ScriptedTerminal::WaitBegins(screen);
  }
  std::vector<std::string> file_at_waits;
};

TEST(OutputFlushTest, EmittedLinesAreInTheFileAtEveryWait) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorbix-flush-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    // The inner scope destroys the output and its file before the directory is left and removed
    // below.
    base::ScreenModel screen;
    // The keys serve three waits: x and RETURN the prompt, y the single key, z the wait in
    // FinishSearch. Hence three snapshots are expected, each one line longer than the last.
    FlushCheckingTerminal terminal("x\ryz");
    doubles::RecordingPrinter printer;
    Console console(screen, terminal);
    Output output(console, printer);
    StatusLine status(output);
    platform::Files files;
    // The output just remembers the name in capitals; the lines go to lines.txt, the path the
    // terminal reads back.
    output.OpenFile("LINES.TXT", files.OpenAppend("lines.txt"));
    output.switches().file = true;
    output.EmitLine("one");
    console.PlainPrompt("? ");
    output.EmitLine("two");
    console.WaitKey();
    output.EmitLine("three");
    status.FinishSearch();
    EXPECT_EQ((std::vector<std::string>{"one\r\n", "one\r\ntwo\r\n",
                                        "one\r\ntwo\r\nthree\r\n"}),
              terminal.file_at_waits);

    output.EmitLine("four");
    // Looking for a waiting key flushes no more than what is due, so a line just written may stay
    // in the buffer.
    EXPECT_FALSE(console.TakeWaitingKey());
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n", ReadAll("lines.txt")) << "not due yet";
    // Nanoseconds divided by 1000 give the microseconds usleep takes; twice the delay leaves a
    // margin.
    usleep(2 * platform::AppendFile::kWriteDelayNs / 1000);
    // Any one of these calls may do the write; the test does not pin down which, just that
    // repeated key tests get it done without a wait.
    for (int i = 0; i < 64; ++i) console.TakeWaitingKey();
    EXPECT_EQ("one\r\ntwo\r\nthree\r\nfour\r\n", ReadAll("lines.txt"))
        << "written once it has waited";
    output.CloseFile();
  }
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace screen
