// A campaign over the file steps of whole runs: a country search to the printer and an output
// file, and the reconfiguration ("R") with and without a new cover name, are run once without
// faults to learn every step they take (each open, read, write, close and rename, in order);
// then once for each of their read and write steps (every step of "R") with that step alone
// failing. Every failing run ends with the failure's standard message; the output file keeps
// every line the run emitted before the failure (the printer receives each one as well) and
// its end mark after them; the directory is left with one whole program file (the old one, or
// the new one) and nothing beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doubles/fault_plan.h"
#include "platform/errors.h"
#include "shell/executable_record.h"
#include "tests/common/program_session.h"

namespace {

using Op = doubles::FaultPlan::Op;
using Step = doubles::FaultPlan::Step;
using program_test::kEndMark;
using program_test::kExeName;
using program_test::Outcome;
using program_test::ReadFile;
namespace fs = std::filesystem;

const char* OpName(Op op) {
  switch (op) {
    case Op::kOpen: return "open";
    case Op::kRead: return "read";
    case Op::kWrite: return "write";
    case Op::kClose: return "close";
    case Op::kRename: return "rename";
  }
  return "?";
}

// The failure each kind of step is given, and its standard message.
struct StepFailure {
  int code;
  const char* message;
};
StepFailure FailureFor(Op op) {
  switch (op) {
    case Op::kOpen: return {70, "Permission denied"};
    case Op::kRead: return {57, "Device I/O error"};
    case Op::kWrite: return {61, "Disk full"};
    case Op::kClose: return {57, "Device I/O error"};
    case Op::kRename: return {70, "Permission denied"};
  }
  return {57, "Device I/O error"};
}

// What names a step's file in a rule: its path, or for the new file that replaces the
// executable (a new random name each run) the pattern of its name.
std::string RuleName(const Step& step) {
  const std::string name = fs::path(step.host_path).filename().string();
  if (name.rfind(shell::kNewExecutablePrefix, 0) == 0) {
    return std::string(shell::kNewExecutablePrefix);
  }
  return step.host_path;
}

// The rule that fails step i of steps alone: the same operation on the same file, after as
// many of them as came before it.
doubles::FaultPlan::Rule FailOnly(const std::vector<Step>& steps, std::size_t i) {
  const std::string name = RuleName(steps[i]);
  int before = 0;
  for (std::size_t j = 0; j < i; ++j) before += steps[j].op == steps[i].op && RuleName(steps[j]) == name;
  return {steps[i].op, name, FailureFor(steps[i].op).code, before, 1};
}

std::string Describe(const Step& step, int nth) {
  return std::string(OpName(step.op)) + " #" + std::to_string(nth) + " of " +
         fs::path(step.host_path).filename().string();
}

bool Alike(const Step& a, const Step& b) { return a.op == b.op && RuleName(a) == RuleName(b); }

// Whether step i is one of those failed of its run of like steps.
bool InSample(const std::vector<Step>& steps, std::size_t i) {
  std::size_t first = i, last = i;
  while (first > 0 && Alike(steps[first - 1], steps[i])) --first;
  while (last + 1 < steps.size() && Alike(steps[last + 1], steps[i])) ++last;
  const std::size_t length = last - first + 1, at = i - first;
  return length <= 5 || at < 2 || at == length / 2 || at + 2 >= length;
}

class FaultCampaignTest : public testing::Test {
 protected:
  // Puts the directory back as it was made: the executable under its own name, nothing else
  // beside the database, no output file.
  void Reset() {
    for (const std::string& name : program_.Names()) {
      if (name == "OUT.TXT" || name.find(".EXE") != std::string::npos ||
          name.find(".exe") != std::string::npos || name[0] == '.') {
        fs::remove(dir_ / name);
      }
    }
    std::ofstream(dir_ / kExeName, std::ios::binary) << program_.exe_bytes();
  }

  // Runs keys once without faults to learn its steps, then again for each step that wanted
  // picks with that step alone failing, giving check the step, its rule and the outcome. With
  // sample_runs, of a run of more than five like steps in a row (the blocks of one whole-file
  // read) only the first two, the middle one and the last two are failed.
  template <typename Wanted, typename Check>
  void Campaign(const std::string& keys, Wanted wanted, Check check, bool sample_runs = false) {
    Reset();
    const Outcome clean = program_.Run(keys, {});
    ASSERT_EQ(0, clean.status) << clean.last_screen;
    const std::vector<Step> steps = clean.steps;
    clean_ = clean;
    clean_writes_ = program_.printer().writes.size();
    const std::vector<std::string> programs = ProgramFiles();
    ASSERT_EQ(1u, programs.size());
    clean_program_ = ReadFile(dir_ / programs[0]);
    int failed = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (!wanted(steps[i])) continue;
      if (sample_runs && !InSample(steps, i)) continue;
      const doubles::FaultPlan::Rule rule = FailOnly(steps, i);
      SCOPED_TRACE(Describe(steps[i], rule.after + 1));
      Reset();
      const Outcome outcome = program_.Run(keys, {rule});
      check(steps[i], rule, outcome);
      ++failed;
      if (HasFailure()) return;  // the first step that breaks is enough to see
    }
    EXPECT_GT(failed, 0) << "no step was failed";
  }

  // The names of the program files in the directory (whatever their names: ELF files).
  std::vector<std::string> ProgramFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : program_.Names()) {
      if (fs::is_regular_file(dir_ / name) && ReadFile(dir_ / name).rfind("\x7f" "ELF", 0) == 0) {
        found.push_back(name);
      }
    }
    return found;
  }

  program_test::ProgramSession program_;
  const fs::path& dir_ = program_.dir();
  std::string clean_program_;  // the program file's bytes after the run without faults
  Outcome clean_;
  std::size_t clean_writes_ = 0;
};

// A country search for France to the printer and OUT.TXT; " " and "X" end the chart and the
// program.
const std::string kSearch = "CFP\rOUT.TXT\rFrance\r\r\r X\r";

bool IsOutputFile(const Step& step) { return fs::path(step.host_path).filename() == "OUT.TXT"; }

TEST_F(FaultCampaignTest, EveryReadOfTheSearchFailingKeepsEveryLineEmitted) {
  Campaign(
      kSearch, [](const Step& step) { return step.op == Op::kRead; },
      [&](const Step&, const doubles::FaultPlan::Rule&, const Outcome& outcome) {
        EXPECT_EQ(1, outcome.status);
        EXPECT_NE(std::string::npos, outcome.last_screen.find("Device I/O error"))
            << outcome.last_screen;
        // Everything emitted before the failure reached the printer and the file alike.
        EXPECT_EQ(program_.Printed(program_.printer().writes.size()) + kEndMark,
                  program_.OutputFile());
      });
}

TEST_F(FaultCampaignTest, EveryWriteOfTheSearchFailingKeepsTheWritesBeforeIt) {
  // Each line emitted is one write to the printer and one to the file; the end mark is the
  // file's last write.
  Reset();
  const Outcome clean = program_.Run(kSearch, {});
  std::size_t file_writes = 0;
  for (const Step& step : clean.steps) file_writes += step.op == Op::kWrite && IsOutputFile(step);
  ASSERT_EQ(program_.printer().writes.size() + 1, file_writes);

  Campaign(
      kSearch, [](const Step& step) { return step.op == Op::kWrite; },
      [&](const Step& step, const doubles::FaultPlan::Rule& rule, const Outcome& outcome) {
        ASSERT_TRUE(IsOutputFile(step)) << "the search writes nothing else";
        EXPECT_EQ(1, outcome.status);
        const std::size_t before = static_cast<std::size_t>(rule.after);
        // The end mark goes in as the program ends: its failure is told on standard error,
        // after the last screen.
        if (before < file_writes - 1) {
          EXPECT_NE(std::string::npos, outcome.last_screen.find("Disk full"))
              << outcome.last_screen;
        }
        // The writes before the failing one stay; the end mark follows once the file takes
        // writes again (unless it was the end mark's own write that failed).
        std::string expected = program_.Printed(before);
        if (before < file_writes - 1) expected += kEndMark;
        EXPECT_EQ(expected, program_.OutputFile());
      });
}

// "R" with a new cover name (the file renamed) and without (the record written back): every
// step failing alone leaves exactly one program file and nothing beside it, holding the old
// settings under the old name, or the new settings (under either name: a failed rename to the
// new cover name leaves them under the old one, for the next "R" to mend).
TEST_F(FaultCampaignTest, EveryStepOfReconfigurationFailingLeavesOneWholeProgramFile) {
  const char* const kRename = "R\rY\rarchive\rN\r1\r\rX\r";
  const char* const kWriteBack = "R\rN\rY\r1\r\rX\r";
  for (const char* keys : {kRename, kWriteBack}) {
    SCOPED_TRACE(keys == kRename ? "a new cover name" : "the record written back");
    Campaign(
        keys, [](const Step&) { return true; },
        [&](const Step& step, const doubles::FaultPlan::Rule&, const Outcome& outcome) {
          EXPECT_EQ(1, outcome.status);
          EXPECT_NE(std::string::npos, outcome.last_screen.find(FailureFor(step.op).message))
              << outcome.last_screen;
          const std::vector<std::string> programs = ProgramFiles();
          ASSERT_EQ(1u, programs.size()) << testing::PrintToString(program_.Names());
          const std::string bytes = ReadFile(dir_ / programs[0]);
          if (bytes == program_.exe_bytes()) {
            EXPECT_EQ(kExeName, programs[0]) << "the old settings under the old name";
          } else {
            EXPECT_TRUE(bytes == clean_program_) << programs[0] << ": neither old nor new";
          }
          for (const std::string& name : program_.Names()) {
            EXPECT_NE('.', name[0]) << "left behind: " << name;
          }
        },
        /*sample_runs=*/true);
    if (HasFailure()) return;
  }
}

}  // namespace
