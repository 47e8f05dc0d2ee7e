// Faults in the file layer, made by its test-only fault switch, while the whole program runs:
// the main menu loop over a session in a temporary current directory holding a small
// database, HELP.DOC and a copy of the built executable, with scripted keys and a printer that
// keeps every write apart.
//
// For each operation (open, read, write, rename, close) and failure kind, the tests check the
// recovery's outcome (repaired, or the fatal end with the standard message and status 1),
// that the output file holds exactly the bytes emitted before the end, with its end mark
// whenever the file can still take it, and that the executable is never left changed or
// replaced by a partial copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/tables.h"
#include "platform/files.h"
#include "shell/executable_record.h"
#include "tests/common/program_session.h"

namespace {

using Op = doubles::FaultPlan::Op;
using program_test::kEndMark;
using program_test::kExeName;
using program_test::Outcome;
using program_test::ReadFile;
using program_test::SurnameOf;
namespace fs = std::filesystem;

class FaultTest : public testing::Test {
 protected:
  Outcome Run(const std::string& keys, const std::vector<doubles::FaultPlan::Rule>& rules) {
    return program_.Run(keys, rules);
  }
  std::string OutputFile() const { return program_.OutputFile(); }
  bool HasOutputFile() const { return program_.HasOutputFile(); }
  std::string Printed(std::size_t writes) const { return program_.Printed(writes); }
  std::size_t Writes() const { return program_.printer().writes.size(); }
  // The executable is the one copied in, under its name, and nothing was left beside it.
  void ExpectExecutableUntouched() const {
    EXPECT_TRUE(program_.exe_bytes() == ReadFile(dir_ / kExeName)) << "the executable changed";
    for (const std::string& name : program_.Names()) {
      EXPECT_TRUE(name.find(".Quorbix") == std::string::npos &&
                  name.find(shell::kNewExecutablePrefix) == std::string::npos &&
                  name != "ARCHIVE.EXE" && name != "archive.EXE")
          << "left behind: " << name;
    }
  }

  program_test::ProgramSession program_;
  const fs::path& dir_ = program_.dir();
};

// A country search for France to printer and output file; the " " and "X" end the chart and
// the program.
const std::string kCountrySearch = "CFP\rOUT.TXT\rFrance\r\r\r X\r";

// The same search without faults: every write the file receives, ending with the end mark.
TEST_F(FaultTest, WithoutFaultsTheOutputFileHoldsEveryWriteAndItsEndMark) {
  const Outcome outcome = Run(kCountrySearch, {});
  EXPECT_EQ(0, outcome.status);
  const std::string all = Printed(Writes());
  EXPECT_EQ(all + kEndMark, OutputFile());
  EXPECT_NE(std::string::npos, all.find(SurnameOf(database::Tables(), 150) + "  PAUL J"))
      << "the search reaches the last files";
}

// A failing data file ends the program; the output file holds every line emitted before,
// which are exactly the lines of the entries in the files before the failing one, and its end
// mark.
TEST_F(FaultTest, DataFileFailuresAreFatalAndKeepEveryEmittedLine) {
  struct Case {
    Op op;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {Op::kOpen, 53, "File not found"},     {Op::kOpen, 70, "Permission denied"},
      {Op::kOpen, 67, "Too many files"},     {Op::kOpen, 76, "Path not found"},
      {Op::kRead, 57, "Device I/O error"},   {Op::kRead, 72, "Disk-media error"},
      {Op::kRead, 71, "Disk not ready"},     {Op::kRead, 62, "Input past end of file"},
  };
  const database::Tables tables;
  const int failing = 70;  // the data file that fails: its entries and all later ones are lost
  Run(kCountrySearch, {});
  const std::string all = Printed(Writes());
  const std::string expected = all.substr(0, all.find(SurnameOf(tables, failing))) + kEndMark;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op == Op::kOpen ? "open " : "read ") + c.message);
    fs::remove(dir_ / "OUT.TXT");
    const Outcome outcome = Run(kCountrySearch, {{c.op, tables.FileCode(failing), c.code}});
    EXPECT_EQ(1, outcome.status);
    EXPECT_NE(std::string::npos, outcome.last_screen.find(c.message)) << outcome.last_screen;
    EXPECT_EQ(expected, OutputFile());
  }
}

// A failing write to the output file ends the program. The file holds exactly the writes
// before the failing one; the end mark follows when the file takes it again.
TEST_F(FaultTest, OutputFileWriteFailuresKeepTheEarlierWrites) {
  struct Case {
    int code;
    const char* message;
    int after;  // writes that pass first
    int times;  // 1: only the one write fails; 0: every later write fails too
  };
  const Case cases[] = {
      {61, "Disk full", 0, 0},          {61, "Disk full", 5, 0},
      {61, "Disk full", 17, 1},         {57, "Device I/O error", 40, 1},
      {70, "Permission denied", 1, 0},  {72, "Disk-media error", 60, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " after " + std::to_string(c.after) + " writes" +
                 (c.times == 0 ? ", for ever" : ", once"));
    fs::remove(dir_ / "OUT.TXT");
    const Outcome outcome = Run(kCountrySearch, {{Op::kWrite, "OUT.TXT", c.code, c.after, c.times}});
    EXPECT_EQ(1, outcome.status);
    EXPECT_NE(std::string::npos, outcome.last_screen.find(c.message)) << outcome.last_screen;
    std::string expected = Printed(c.after);
    if (c.times == 1) expected += kEndMark;
    EXPECT_EQ(expected, OutputFile());
  }
}

// Opening the output file: every failure is repaired by asking for the name again (a missing
// path with its own message), and the same answer then opens the file; while the failure
// lasts, an empty answer turns file output off and nothing is left behind.
TEST_F(FaultTest, OutputFileOpenFailures) {
  Run(kCountrySearch, {});
  const std::string complete = OutputFile();

  struct Case {
    int code;
    const char* message;
  };
  for (const Case& c : {Case{76, "path not found"}, Case{53, "cannot write there; pick another"},
                        Case{70, "cannot write there; pick another"},
                        Case{61, "cannot write there; pick another"},
                        Case{67, "cannot write there; pick another"},
                        Case{75, "cannot write there; pick another"}}) {
    SCOPED_TRACE(c.code);
    fs::remove(dir_ / "OUT.TXT");
    Outcome outcome = Run("CFP\rOUT.TXT\rOUT.TXT\rFrance\r\r\r X\r", {{Op::kOpen, "OUT.TXT", c.code, 0, 1}});
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ(complete, OutputFile());

    fs::remove(dir_ / "OUT.TXT");
    outcome = Run("CFP\rOUT.TXT\r\rFrance\r\r\r X\r", {{Op::kOpen, "OUT.TXT", c.code}});
    EXPECT_EQ(0, outcome.status);
    EXPECT_NE(std::string::npos, outcome.screens_text.find("OUT.TXT        " + std::string(c.message)));
    EXPECT_FALSE(HasOutputFile());
  }
}

// Closing the output file fails after its end mark went in: the file is whole either way.
TEST_F(FaultTest, OutputFileCloseFailuresLeaveTheFileWhole) {
  Run(kCountrySearch, {});
  const std::string complete = OutputFile();

  // At the end of the program.
  fs::remove(dir_ / "OUT.TXT");
  Outcome outcome = Run(kCountrySearch, {{Op::kClose, "OUT.TXT", 57}});
  EXPECT_EQ(complete, OutputFile());
  EXPECT_EQ(1, outcome.status) << "a file that could not be closed is not reported as success";

  // When a second command chooses another output file: fatal, the first file whole.
  fs::remove(dir_ / "OUT.TXT");
  outcome = Run("CFP\rOUT.TXT\rFrance\r\r\r NF\rOTHER.TXT\rX\r", {{Op::kClose, "OUT.TXT", 57}});
  EXPECT_EQ(1, outcome.status);
  EXPECT_NE(std::string::npos, outcome.last_screen.find("Device I/O error")) << outcome.last_screen;
  EXPECT_EQ(complete, OutputFile());
}

// HELP.DOC: missing is repaired ("HELP.DOC not found " and the menu again); any other
// failure in opening or reading it is fatal.
TEST_F(FaultTest, HelpFileFailures) {
  Outcome outcome = Run("H\r\rX\r", {{Op::kOpen, "HELP.DOC", 53}});
  EXPECT_EQ(0, outcome.status);
  EXPECT_NE(std::string::npos, outcome.last_screen.find(" selection:")) << outcome.last_screen;

  outcome = Run("H\r", {{Op::kOpen, "HELP.DOC", 53}});
  EXPECT_NE(std::string::npos, outcome.last_screen.find("HELP.DOC not found")) << outcome.last_screen;

  struct Case {
    Op op;
    int code;
    const char* message;
  };
  for (const Case& c : {Case{Op::kOpen, 70, "Permission denied"}, Case{Op::kOpen, 76, "Path not found"},
                        Case{Op::kRead, 57, "Device I/O error"}, Case{Op::kRead, 62, "Input past end of file"}}) {
    SCOPED_TRACE(c.message);
    outcome = Run("H\r\x1b\x1b\x1bX\r", {{c.op, "HELP.DOC", c.code}});
    EXPECT_EQ(1, outcome.status);
    EXPECT_NE(std::string::npos, outcome.last_screen.find(c.message)) << outcome.last_screen;
  }
}

// Reconfiguration: a failure anywhere in writing the record back, the rename to a new cover
// name included, never leaves a changed, partial or renamed executable, nor the new file
// beside it. A missing executable (53) is repaired; everything else is fatal.
TEST_F(FaultTest, ExecutableFailuresNeverCorruptTheExecutable) {
  struct Case {
    const char* name;
    const char* keys;
    doubles::FaultPlan::Rule rule;
    int status;
    const char* message;
  };
  // "Y archive": a new cover name, renaming the file; "N": the name stays and only the record
  // is written back.
  const char* const kRename = "R\rY\rarchive\rN\r1\r\rX\r";
  const char* const kWriteBack = "R\rN\rY\r1\r\rX\r";
  // The new file that takes the executable's place is named by its own pattern.
  const std::string kNewFile(shell::kNewExecutablePrefix);
  const Case cases[] = {
      {"rename, missing", kRename, {Op::kRename, kExeName, 53}, 0, "not found; configuration change not recorded"},
      {"rename, denied", kRename, {Op::kRename, kExeName, 70}, 1, "Permission denied"},
      {"rename, across disks", kRename, {Op::kRename, kExeName, 74}, 1, "Rename across disks"},
      {"write-back open, missing", kWriteBack, {Op::kOpen, kExeName, 53}, 0, "not found; configuration change not recorded"},
      {"write-back open, denied", kWriteBack, {Op::kOpen, kExeName, 70}, 1, "Permission denied"},
      {"write-back new file, missing", kWriteBack, {Op::kOpen, kNewFile, 53}, 0, "not found; configuration change not recorded"},
      {"write-back new file, full disk", kWriteBack, {Op::kOpen, kNewFile, 61}, 1, "Disk full"},
      {"write-back read", kWriteBack, {Op::kRead, kExeName, 57}, 1, "Device I/O error"},
      {"write-back write, full disk", kWriteBack, {Op::kWrite, kNewFile, 61}, 1, "Disk full"},
      {"write-back write, i/o", kWriteBack, {Op::kWrite, kNewFile, 57}, 1, "Device I/O error"},
      {"write-back close", kWriteBack, {Op::kClose, kNewFile, 57}, 1, "Device I/O error"},
      {"write-back rename, denied", kWriteBack, {Op::kRename, kExeName, 70}, 1, "Permission denied"},
      {"write-back rename, across disks", kWriteBack, {Op::kRename, kExeName, 74}, 1, "Rename across disks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Run(c.keys, {c.rule});
    EXPECT_EQ(c.status, outcome.status);
    ExpectExecutableUntouched();
    if (c.status == 1) {
      EXPECT_NE(std::string::npos, outcome.last_screen.find(c.message)) << outcome.last_screen;
    }
  }
  // The repaired cases show their message before the menu comes back.
  const Outcome outcome = Run("R\rN\rY\r1\r", {{Op::kOpen, kExeName, 53}});
  EXPECT_NE(std::string::npos,
            outcome.last_screen.find("Quorbix.EXE not found; configuration change not recorded"))
      << outcome.last_screen;
}

// Without faults the write-back replaces the executable with a copy that differs only in the
// record and still runs: the real program, started afresh, shows the new setting.
TEST_F(FaultTest, TheRewrittenExecutableStillRuns) {
  const Outcome outcome = Run("R\rN\rY\r1\r\rX\r", {});
  EXPECT_EQ(0, outcome.status);
  const std::string after = ReadFile(dir_ / kExeName);
  ASSERT_EQ(program_.exe_bytes().size(), after.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < after.size(); ++i) differing += after[i] != program_.exe_bytes()[i];
  EXPECT_EQ(1u, differing) << "only the reverse-video letter of the record";
  EXPECT_EQ(0, system((std::string("echo X | ./") + kExeName + " >rerun.txt 2>&1").c_str()) >> 8);
}

}  // namespace
