// The reconfiguration dialogue on a session whose executable is a small ELF image in a
// temporary directory: the answers in the working record, the rename, the write-back, the beep,
// and the failures the recovery repairs.
#include "shell/reconfigure.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "doubles/faulty_files.h"
#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/whole_file.h"
#include "shell/config.h"
#include "shell/executable_record.h"
#include "shell/recovery.h"
#include "shell/session.h"
#include "platform/test_elf_image.h"

namespace shell {
namespace {

constexpr std::size_t kSectionOffset = 512;

// Fifteen characters: the marker ZXZX, the disk type (h, 5 or 2), r or a blank for reverse video,
// the drive letter, and the cover name padded with blanks to eight.
std::string DefaultRecord() { return std::string("ZX") + "ZXh BQuorbix "; }

// An ELF64 image whose ".appcfg" section starts with `at_section`.
std::string MakeImage(const std::string& at_section) {
  return platform::MakeElfImage(kSectionOffset, at_section, 600);
}

class ReconfigureTest : public testing::Test {
 protected:
  ReconfigureTest() {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbix-rc-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    session_ = std::make_unique<Session>(terminal_, printer_, files_);
    session_->executable_dir = dir_.string();
    session_->config.record = DefaultRecord();
    Decode(&session_->config);
  }
  ~ReconfigureTest() override { std::filesystem::remove_all(dir_); }

  void WriteExecutable(const std::string& name, const std::string& image) {
    std::ofstream(dir_ / name, std::ios::binary) << image;
  }
  std::string ReadExecutable(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string StoredIn(const std::string& name) const {
    return ReadExecutable(name).substr(kSectionOffset, 15);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs the command with the answers in a session of its own over files, with the default
  // record; failures are thrown.
  void ReconfigureOver(platform::Files& files, const std::string& answers) {
    doubles::ScriptedTerminal terminal(answers);
    doubles::RecordingPrinter printer;
    Session session(terminal, printer, files);
    session.executable_dir = dir_.string();
    session.config.record = DefaultRecord();
    Decode(&session.config);
    Reconfigure(session);
  }
  // Runs the command with the answers; failures go to the recovery as in the menu loop.
  void Run(const std::string& answers) {
    terminal_.Type(answers);
    try {
      Reconfigure(*session_);
    } catch (const platform::Failure& failure) {
      recovered_ = RecoverFrom(failure, *session_);
      failure_ = failure.code;
      operation_ = failure.operation;
      where_ = failure.where;
    }
  }

  doubles::ScriptedTerminal terminal_;
  doubles::RecordingPrinter printer_;
  platform::Files files_;
  std::unique_ptr<Session> session_;
  std::filesystem::path dir_;
  int failure_ = 0;
  platform::Operation operation_ = platform::Operation::kOther;
  std::string where_;
  bool recovered_ = false;
};

struct AnswerCase {
  const char* name;
  const char* answers;
  const char* record;      // working and stored record afterwards
  const char* file_name;   // the executable's name afterwards
};

const AnswerCase kAnswers[] = {
    {"N, N, 1", "N\rN\r1\r", "ZXZXh BQuorbix ", "Quorbix.EXE"},
    {"every field changed", "y\rarchive\ry\r3\rc\r", "ZXZX2rCarchive ", "archive.EXE"},
    {"ten characters are cut to eight", "Y\rabcdefghij\rN\r\r", "ZXZXh Babcdefgh", "abcdefgh.EXE"},
    {"a change of capitals only keeps the file's name", "Y\rQUORBIX\rN\r\r", "ZXZXh BQUORBIX ",
     "Quorbix.EXE"},
    {"names with a point, blank, colon, slash asked again",
     "Y\ra.b\r\"a b\"\ra:b\ra/b\ra\\b\rok\rN\r0\r", "ZXZXh Bok      ", "ok.EXE"},
    {"an empty name keeps the cover name", "Y\r\rY\r2\r\r", "ZXZX5rBQuorbix ", "Quorbix.EXE"},
    {"a drive outside A to F is ignored", "N\rN\r3\rG\r", "ZXZX2 BQuorbix ", "Quorbix.EXE"},
    {"only Y in capitals counts", "yes\rYY\r1\r", "ZXZXh BQuorbix ", "Quorbix.EXE"},
    {"a selection outside 1 to 3 keeps the disks", "N\rN\r7\r", "ZXZXh BQuorbix ", "Quorbix.EXE"},
};

TEST_F(ReconfigureTest, AnswersGoIntoTheRecordTheFileAndItsName) {
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteExecutable("Quorbix.EXE", MakeImage(DefaultRecord()));
    session_->config.record = DefaultRecord();
    Decode(&session_->config);
    Run(c.answers);
    EXPECT_EQ(0, failure_);
    EXPECT_EQ(c.record, session_->config.record);
    EXPECT_EQ(std::vector<std::string>{c.file_name}, Names());
    EXPECT_EQ(c.record, StoredIn(c.file_name));
    EXPECT_EQ(base::ToCapitals(c.file_name), base::ToCapitals(session_->executable_name));
  }
  EXPECT_EQ(0, terminal_.beeps());
}

TEST_F(ReconfigureTest, ScreenOfTheDialogue) {
  WriteExecutable("Quorbix.EXE", MakeImage(DefaultRecord()));
  Run("Y\rarchive\rY\r2\rd\r");
  // The last wait is the one for the drive, so the typed d is not on this screen yet. The offered
  // B: comes from the default record.
  const std::vector<std::string>& last = terminal_.waits().back();
  const std::vector<std::string> expected = {
      "", "", "", "",
      " would you like a cover name for this database (Y/N)? Y",
      "  new name (8 or fewer characters with no extension): archive",
      "",
      " do you want reverse video (Y/N)? Y",
      "",
      " select one of the following:",
      "   1) hard disk",
      "   2) 5.25 inch 360K floppy (prompts for 5 data disks)",
      "   3) 3.5 inch 720K floppy (prompts for 2 data disks)",
      "",
      " selection: 2",
      "",
      " disk prompting is set for the B: drive, but you may",
      " enter a new drive (A-F) if you wish to change this:",
      "", "", "", "", "", "", ""};
  EXPECT_EQ(expected, last);
  EXPECT_EQ("ZXZX5rDarchive ", StoredIn("archive.EXE"));
}

TEST_F(ReconfigureTest, TheDiskInDriveIsAskedForAgain) {
  WriteExecutable("Quorbix.EXE", MakeImage(DefaultRecord()));
  session_->data.disks() = {
      .drive_prefix = "B:", .disk_needed = 3, .disk_in_drive = 3, .on_data_disk = true};
  Run("N\rN\r\r");
  EXPECT_EQ("", session_->data.disks().drive_prefix);
  EXPECT_EQ(0, session_->data.disks().disk_in_drive);
  EXPECT_EQ(3, session_->data.disks().disk_needed);
  EXPECT_FALSE(session_->data.disks().on_data_disk);
}

TEST_F(ReconfigureTest, MarkerOutsideTheWindowBeepsAndStoresNothing) {
  // The filler is as long as the window, so the marker begins at the first byte after it.
  const std::string image = MakeImage(std::string(kRecordWindowSize, 'x') + DefaultRecord());
  WriteExecutable("Quorbix.EXE", image);
  Run("N\rY\r3\r\r");
  EXPECT_EQ(1, terminal_.beeps());
  EXPECT_EQ(0, failure_);
  EXPECT_EQ("ZXZX2rBQuorbix ", session_->config.record) << "the answers hold for the run";
  // Compared inside EXPECT_TRUE so that a mismatch does not print two binary images.
  EXPECT_TRUE(image == ReadExecutable("Quorbix.EXE"));
}

// Nothing is renamed at the cover name question: a missing executable is met in the one step
// at the end, after every answer.
TEST_F(ReconfigureTest, MissingExecutableIsReportedAfterTheLastAnswer) {
  WriteExecutable("other.EXE", MakeImage(DefaultRecord()));
  Run("Y\rarchive\rN\r1\r\r");  // the last Enter at the recovery's prompt
  EXPECT_EQ(53, failure_);
  EXPECT_EQ(platform::Operation::kRecordWriteBack, operation_);
  EXPECT_TRUE(recovered_);
  EXPECT_EQ("ZXZXh Barchive ", session_->config.record) << "the answers hold for the run";
  const std::vector<std::string>& last = terminal_.waits().back();
  EXPECT_EQ(" selection: 1", last[14]);
  EXPECT_EQ("Quorbix.EXE not found; configuration change not recorded", last[15]);
  EXPECT_EQ(std::vector<std::string>{"other.EXE"}, Names());
  EXPECT_EQ(DefaultRecord(), StoredIn("other.EXE"));
}

// A run ended at any question (a signal, a closed window, the end of the keys) has changed
// no file: the record, the file and its name change in the one step after the last answer.
TEST_F(ReconfigureTest, NothingChangesBeforeTheLastAnswer) {
  const std::vector<std::string> answers = {"Y\r", "archive\r", "Y\r", "3\r", "c\r"};
  const std::string image = MakeImage(DefaultRecord());
  for (std::size_t given = 0; given < answers.size(); ++given) {
    SCOPED_TRACE(given);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteExecutable("Quorbix.EXE", image);
    std::string keys;
    for (std::size_t i = 0; i < given; ++i) keys += answers[i];
    terminal_.Type(keys);
    EXPECT_THROW(Reconfigure(*session_), platform::EndOfInput);
    EXPECT_EQ(std::vector<std::string>{"Quorbix.EXE"}, Names());
    EXPECT_TRUE(image == ReadExecutable("Quorbix.EXE"));
    session_->config.record = DefaultRecord();
    Decode(&session_->config);
  }
}

// The file rewritten is the running program's own, whatever its name: one left under another
// name than its record's cover name (by an older build, or a copy) takes the cover name's file
// name, so that name and record agree again.
TEST_F(ReconfigureTest, TheRunningFileIsRewrittenWhateverItsName) {
  const struct {
    const char* name;
    const char* running;  // the running program's file name
    const char* answers;
    std::vector<std::string> files;  // the directory afterwards
    const char* file;                // the file holding the record
    const char* record;
  } kCases[] = {
      {"a mismatch heals", "NEWNAME.EXE", "N\rN\r1\r", {"Quorbix.EXE"}, "Quorbix.EXE",
       "ZXZXh BQuorbix "},
      {"a new cover name", "NEWNAME.EXE", "Y\rarchive\rN\r1\r", {"archive.EXE"}, "archive.EXE",
       "ZXZXh Barchive "},
      {"the cover name it runs under", "NEWNAME.EXE", "Y\rnewname\rN\r1\r", {"NEWNAME.EXE"},
       "NEWNAME.EXE", "ZXZXh Bnewname "},
      {"the cover name's file is another's", "copy.EXE", "N\rY\r1\r",
       {"Quorbix.EXE", "copy.EXE"}, "copy.EXE", "ZXZXhrBQuorbix "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    const std::filesystem::path running = dir_ / c.running;
    WriteExecutable(c.running, MakeImage(DefaultRecord()));
    if (std::string(c.name) == "the cover name's file is another's") {
      WriteExecutable("Quorbix.EXE", "another program");
    }
    session_->running_executable_file = [running] { return std::optional(running.string()); };
    session_->config.record = DefaultRecord();
    Decode(&session_->config);
    Run(c.answers);
    EXPECT_EQ(0, failure_);
    EXPECT_EQ(c.files, Names());
    EXPECT_EQ(c.record, StoredIn(c.file));
  }
}

// The executable's directory is a host path: a name that the DOS rules would read otherwise
// (a trailing point dropped, a backslash taken for a separator) is taken as it is.
TEST_F(ReconfigureTest, TheDirectoryIsTakenAsTheHostNamesIt) {
  for (const char* name : {"x.", "bs\\q", "a..", "sp ace"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path dir = dir_ / name;
    std::filesystem::create_directory(dir);
    std::ofstream(dir / "Quorbix.EXE", std::ios::binary) << MakeImage(DefaultRecord());
    session_->executable_dir = dir.string();
    session_->config.record = DefaultRecord();
    Decode(&session_->config);
    Run("Y\rarchive\rY\r1\r");
    EXPECT_EQ(0, failure_);
    EXPECT_TRUE(std::filesystem::exists(dir / "archive.EXE"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Quorbix.EXE"));
  }
}

TEST_F(ReconfigureTest, MissingExecutableAtTheWriteBackKeepsTheAnswersForTheRun) {
  // With N there is no rename, so the missing file shows only at the write-back, when the record
  // already holds the answers. Selection 1 asks for no drive; the last Enter is for the recovery's
  // prompt.
  Run("N\rY\r1\r\r");
  EXPECT_EQ(53, failure_);
  EXPECT_EQ(platform::Operation::kRecordWriteBack, operation_);
  EXPECT_TRUE(recovered_);
  EXPECT_EQ("ZXZXhrBQuorbix ", session_->config.record);
  const std::vector<std::string>& last = terminal_.waits().back();
  // One row higher than in ScreenOfTheDialogue, because the line for the new name is missing here.
  EXPECT_EQ(" selection: 1", last[13]);
  EXPECT_EQ("Quorbix.EXE not found; configuration change not recorded", last[14]);
}

TEST_F(ReconfigureTest, ANewNameTakenByAnotherFileIsFatal) {
  WriteExecutable("Quorbix.EXE", MakeImage(DefaultRecord()));
  WriteExecutable("ARCHIVE.EXE", "another file");
  Run("Y\rarchive\rN\r1\r");
  EXPECT_EQ(58, failure_);
  EXPECT_EQ("ARCHIVE.EXE in " + dir_.string(), where_) << "the file that has the name";
  EXPECT_FALSE(recovered_);
  EXPECT_EQ("another file", ReadExecutable("ARCHIVE.EXE"));
  EXPECT_EQ(DefaultRecord(), StoredIn("Quorbix.EXE"));
}

// A program file that is a symbolic link to a program elsewhere (the installed one) is the
// program file of its directory: the link is replaced by a file of its own, and the program
// it led to is never written, whatever the answers.
TEST_F(ReconfigureTest, ALinkedProgramFileBecomesACopyOfItsOwn) {
  const struct {
    const char* name;
    const char* answers;
    const char* file;    // the program file afterwards
    const char* record;  // stored in it
    bool running_known;  // the kernel tells where the running program's file is
  } kCases[] = {
      {"settings only", "N\rY\r3\rd\r", "Quorbix.EXE", "ZXZX2rDQuorbix ", true},
      {"a new cover name", "Y\rarchive\rN\r1\r", "archive.EXE", "ZXZXh Barchive ", true},
      {"found by the cover name", "N\rN\r2\r\r", "Quorbix.EXE", "ZXZX5 BQuorbix ", false},
  };
  const std::filesystem::path installed_dir = dir_ / "installed";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(installed_dir);
    const std::string image = MakeImage(DefaultRecord());
    const std::filesystem::path installed = installed_dir / "Quorbix.EXE";
    std::ofstream(installed, std::ios::binary) << image;
    std::filesystem::permissions(installed, std::filesystem::perms(0755));
    std::filesystem::create_symlink(installed, dir_ / "Quorbix.EXE");
    const std::filesystem::path entry = dir_ / "Quorbix.EXE";
    session_->running_executable_file = [entry, known = c.running_known] {
      return known ? std::optional(entry.string()) : std::nullopt;
    };
    session_->config.record = DefaultRecord();
    Decode(&session_->config);
    failure_ = 0;
    Run(c.answers);
    EXPECT_EQ(0, failure_) << where_;
    EXPECT_EQ((std::vector<std::string>{c.file, "installed"}), Names());
    const std::filesystem::path file = dir_ / c.file;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    EXPECT_EQ(c.record, StoredIn(c.file));
    EXPECT_EQ(std::filesystem::perms(0755),
              std::filesystem::status(file).permissions() & std::filesystem::perms::mask);
    std::ifstream in(installed, std::ios::binary);
    EXPECT_TRUE(image == std::string(std::istreambuf_iterator<char>(in), {}))
        << "the linked program as it was";
  }
}

// While another run's reconfiguration holds the program's directory, "R" says so at once,
// asks nothing and changes nothing; once it is free, "R" works.
TEST_F(ReconfigureTest, ASecondRunIsToldThatAReconfigurationIsUnderWay) {
  const std::string image = MakeImage(DefaultRecord());
  WriteExecutable("Quorbix.EXE", image);
  const int other = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(0, flock(other, LOCK_EX)) << "the other run's lock";
  Run("\rY\rarchive\rN\r1\r");
  EXPECT_EQ(0, failure_);
  ASSERT_EQ(1u, terminal_.waits().size()) << "one wait: the message";
  std::vector<std::string> expected(25);
  expected[4] = " reconfiguration under way; try again later";
  EXPECT_EQ(expected, terminal_.waits().front());
  EXPECT_EQ(DefaultRecord(), session_->config.record) << "nothing asked";
  EXPECT_EQ(std::vector<std::string>{"Quorbix.EXE"}, Names());
  EXPECT_TRUE(image == ReadExecutable("Quorbix.EXE"));
  close(other);
  terminal_ = doubles::ScriptedTerminal();
  Run("Y\rarchive\rN\r1\r");
  EXPECT_EQ(0, failure_);
  EXPECT_EQ(std::vector<std::string>{"archive.EXE"}, Names());
}

// The host steps of the rewrite, counted; the one numbered kill_at is never taken: the
// process is killed (SIGKILL) just before it.
class KilledFiles : public platform::Files {
 public:
  explicit KilledFiles(int kill_at) : steps_(kill_at) {}
  platform::WholeFiles& whole_files() override { return steps_; }

 private:
  class Steps : public platform::WholeFiles {
   public:
    explicit Steps(int kill_at) : kill_at_(kill_at) {}

   protected:
    void BeforeStep(platform::FileStep, const std::string&) override {
      if (step_++ == kill_at_) raise(SIGKILL);
    }

   private:
    int kill_at_;
    int step_ = 0;
  };
  Steps steps_;
};

// A rewrite with a new cover name killed before each of its host steps in turn (reading the
// program, making, writing, closing and renaming the new file, renaming it to the new name)
// leaves exactly one program file, whole, carrying the old settings or the new ones; "R" back
// to the old cover name then works from it, and nothing is left behind.
TEST_F(ReconfigureTest, AKillAtEveryStepOfTheRewriteLeavesOneProgramFile) {
  const std::string image = MakeImage(DefaultRecord());
  const std::string renamed = std::string("ZX") + "ZXh Barchive ";
  std::string new_image = image;
  new_image.replace(kSectionOffset, 15, renamed);
  bool finished = false;
  int kills = 0;
  for (int kill_at = 0; !finished; ++kill_at) {
    SCOPED_TRACE(kill_at);
    ASSERT_LT(kill_at, 100);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteExecutable("Quorbix.EXE", image);
    const pid_t child = fork();
    if (child == 0) {
      KilledFiles files(kill_at);
      try {
        ReconfigureOver(files, "Y\rarchive\rN\r1\r");
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    finished = WIFEXITED(status);
    if (finished) {
      ASSERT_EQ(0, WEXITSTATUS(status));
    }
    if (!finished) ++kills;
    // One program file, and the copies a kill left, which carry the rewrite's own name.
    std::vector<std::string> programs;
    for (const std::string& name : Names()) {
      if (name.rfind(std::string(kNewExecutablePrefix), 0) != 0) programs.push_back(name);
    }
    ASSERT_EQ(1u, programs.size()) << testing::PrintToString(Names());
    const std::string bytes = ReadExecutable(programs[0]);
    EXPECT_TRUE(bytes == image || bytes == new_image) << programs[0] << " whole, old or new";
    if (programs[0] == "archive.EXE") {
      EXPECT_TRUE(bytes == new_image);
    }
    if (finished) {
      EXPECT_EQ("archive.EXE", programs[0]);
    }

    // "R" back to the old cover name, run from the program file that is left.
    const std::filesystem::path left = dir_ / programs[0];
    session_->running_executable_file = [left] { return std::optional(left.string()); };
    session_->config.record = bytes.substr(kSectionOffset, 15);
    Decode(&session_->config);
    failure_ = 0;
    Run("Y\rQuorbix\rN\r1\r");
    EXPECT_EQ(0, failure_) << where_;
    EXPECT_EQ(std::vector<std::string>{"Quorbix.EXE"}, Names());
    EXPECT_EQ(DefaultRecord(), StoredIn("Quorbix.EXE"));
  }
  EXPECT_GE(kills, 6) << "every step: the read, the new file's four, the rename to the name";
}

// A host failure at any step of a rewrite with a new cover name (reading the program, making,
// writing, closing and renaming the new file, renaming it to the new name) is fatal and names
// the file, and leaves one program file, with the old settings or (a failure of the last
// rename) the new ones under the old name: no new file is left behind.
TEST_F(ReconfigureTest, AFailureAtAnyStepOfTheRewriteLeavesOneProgramFile) {
  using Op = platform::FileStep;
  const std::string image = MakeImage(DefaultRecord());
  std::string new_image = image;
  new_image.replace(kSectionOffset, 15, std::string("ZX") + "ZXh Barchive ");
  int failures = 0;
  for (const Op op : {Op::kOpen, Op::kRead, Op::kWrite, Op::kClose, Op::kRename}) {
    for (int after = 0; after < 3; ++after) {
      SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(op) << ", after " << after);
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directory(dir_);
      WriteExecutable("Quorbix.EXE", image);
      doubles::FaultyFiles files;
      files.faults().rules = {{op, "", platform::kDeviceIoError, after, 1}};
      int code = 0;
      std::string where;
      try {
        ReconfigureOver(files, "Y\rarchive\rN\r1\r");
      } catch (const platform::Failure& failure) {
        code = failure.code;
        where = failure.where;
      }
      const std::vector<std::string> names = Names();
      ASSERT_EQ(1u, names.size()) << testing::PrintToString(names);
      if (code == 0) {
        EXPECT_EQ("archive.EXE", names[0]);
        EXPECT_TRUE(new_image == ReadExecutable("archive.EXE"));
        continue;
      }
      ++failures;
      EXPECT_EQ(platform::kDeviceIoError, code);
      EXPECT_EQ("Quorbix.EXE", names[0]);
      const std::string left = ReadExecutable("Quorbix.EXE");
      EXPECT_TRUE(left == image || left == new_image);
      const bool renaming = left == new_image;
      EXPECT_EQ((renaming ? "archive.EXE in " : "Quorbix.EXE in ") + dir_.string(), where);
    }
  }
  EXPECT_GE(failures, 6);
}

// A rename killed between its link and its unlink (on a file system without a rename that
// refuses a taken name) leaves the program file under both names: the next "R" keeps the cover
// name's only, whichever name the program runs under, and the file holds the new settings.
TEST_F(ReconfigureTest, AProgramFileUnderTwoNamesKeepsTheCoverNamesOnly) {
  for (const char* running : {"Quorbix.EXE", "archive.EXE"}) {
    SCOPED_TRACE(running);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteExecutable("Quorbix.EXE", MakeImage(std::string("ZX") + "ZXh Barchive "));
    std::filesystem::create_hard_link(dir_ / "Quorbix.EXE", dir_ / "archive.EXE");
    const std::filesystem::path file = dir_ / running;
    session_->running_executable_file = [file] { return std::optional(file.string()); };
    session_->config.record = std::string("ZX") + "ZXh Barchive ";
    Decode(&session_->config);
    failure_ = 0;
    Run("N\rY\r1\r");
    EXPECT_EQ(0, failure_) << where_;
    EXPECT_EQ(std::vector<std::string>{"archive.EXE"}, Names());
    EXPECT_EQ("ZXZXhrBarchive ", StoredIn("archive.EXE"));
    EXPECT_EQ(1u, std::filesystem::hard_link_count(dir_ / "archive.EXE"));
  }
}

}  // namespace
}  // namespace shell
