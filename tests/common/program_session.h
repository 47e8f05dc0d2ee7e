// For tests that run the whole program on a session: a temporary current directory holding a
// small database (every tenth data file with two entries recorded in France, the second spread
// over two records, the others empty), HELP.DOC and a copy of the executable QUORBIX_EXE (the
// built program, or a stand-in with its record section). Keys come from a script; the printer
// keeps each write apart.
#ifndef QUORBIX_TESTS_COMMON_PROGRAM_SESSION_H_
#define QUORBIX_TESTS_COMMON_PROGRAM_SESSION_H_

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "database/tables.h"
#include "doubles/faulty_files.h"
#include "doubles/scripted_terminal.h"
#include "platform/printer.h"
#include "shell/config.h"
#include "shell/menu_loop.h"
#include "shell/session.h"

namespace program_test {

namespace fs = std::filesystem;

inline constexpr char kEndMark = '\x1a';
inline const char* const kExeName = "Quorbix.EXE";

// A printer that keeps each write apart: every write reaches the output file as well, in the
// same order, so the writes tell where the file's bytes would stop.
class WritesPrinter : public platform::Printer {
 public:
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
  void EndJob() override {}
  std::vector<std::string> writes;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The surname of the entries written into data file i.
inline std::string SurnameOf(const database::Tables& tables, int i) {
  return tables.FileCode(i) + "QX";
}

struct Outcome {
  int status = 0;
  std::string last_screen;  // the rows of the last keyboard wait (or the final screen)
  std::string screens_text;  // the rows of every keyboard wait, one after the other
  std::size_t waits = 0;
  std::vector<doubles::FaultPlan::Step> steps;  // every file step the run took, in order
};

class ProgramSession {
 public:
  ProgramSession() {
    std::string pattern = (fs::temp_directory_path() / "quorbix-program-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    old_dir_ = fs::current_path();
    fs::current_path(dir_);
    const database::Tables tables;
    for (int i = 0; i < database::kFileCount; ++i) {
      std::string bytes;
      if (i % 10 == 0) {
        const std::string s = SurnameOf(tables, i);
        bytes += s + ",ANNA,,FR4550GB6070,AB(12-15 20)AC(3)\r\n";
        bytes += s + ",PAUL,J,IT7582FR8080,AD(1-9)*\r\n" + s + ",PAUL,J,,AE2/3/81()\r\n";
      }
      WriteDataFile(tables.FileCode(i), bytes + kEndMark);
    }
    fs::copy_file(QUORBIX_HELP_DOC, dir_ / "HELP.DOC");
    fs::copy_file(QUORBIX_EXE, dir_ / kExeName);
    exe_bytes_ = ReadFile(dir_ / kExeName);
  }
  ~ProgramSession() {
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  void WriteDataFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // Runs the program from the main menu until it ends (at the latest when the keys run out),
  // with the fault rules set.
  Outcome Run(std::string_view keys, const std::vector<doubles::FaultPlan::Rule>& rules = {},
              std::string_view config_record = "ZXZXh BQuorbix ") {
    doubles::ScriptedTerminal terminal(keys);
    printer_ = WritesPrinter();
    doubles::FaultyFiles files;
    files.faults().rules = rules;
    shell::Session session(terminal, printer_, files);
    session.config.record = std::string(config_record);
    session.executable_dir = dir_.string();
    Outcome outcome;
    outcome.status = shell::RunMainMenu(session);
    outcome.waits = terminal.waits().size();
    outcome.steps = files.faults().steps;
    if (!terminal.waits().empty()) {
      for (const std::string& row : terminal.waits().back()) outcome.last_screen += row + "\n";
    }
    for (const auto& wait : terminal.waits()) {
      for (const std::string& row : wait) outcome.screens_text += row + "\n";
    }
    return outcome;
  }

  const fs::path& dir() const { return dir_; }
  const std::string& exe_bytes() const { return exe_bytes_; }
  const WritesPrinter& printer() const { return printer_; }
  std::string OutputFile() const { return ReadFile(dir_ / "OUT.TXT"); }
  bool HasOutputFile() const { return fs::exists(dir_ / "OUT.TXT"); }
  // The first `writes` writes the printer (and so the file) received, joined.
  std::string Printed(std::size_t writes) const {
    std::string bytes;
    for (std::size_t i = 0; i < writes && i < printer_.writes.size(); ++i) bytes += printer_.writes[i];
    return bytes;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path dir_;
  fs::path old_dir_;
  std::string exe_bytes_;
  WritesPrinter printer_;
};

}  // namespace program_test

#endif  // QUORBIX_TESTS_COMMON_PROGRAM_SESSION_H_
