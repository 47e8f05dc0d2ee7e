// The output file selection on real files in a temporary current directory: the checks on the
// typed name, the reuse of the open file, the end mark of a file given up, and the open failures.
#include "screen/output_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/recording_printer.h"
#include "platform/scripted_terminal.h"

namespace screen {
namespace {

const std::vector<std::string> kReserved = {"AAA", "KOO", "ZEH"};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OutputFileTest : public testing::Test {
 protected:
  OutputFileTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbix-out-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directories("drives/A");
    std::filesystem::create_directories("drives/B");
    files_ = std::make_unique<platform::Files>();  // drives A and B from here
  }
  ~OutputFileTest() override {
    output_.CloseFile();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  // One selection as the menu runs it: file output on and " FILE ON " shown first.
  void Select(const std::string& keys, int disk_type = 0) {
    terminal_.Type(keys);
    console_.ClearAll();
    output_.switches().file = true;
    status_.ShowIndicator(StatusLine::Indicator::kFile, " FILE ON ");
    SelectOutputFile(output_, status_, *files_, disk_type, 'B', kReserved);
  }
  // The rows of the screen from the first "(RETURN" line on, without trailing blanks.
  std::vector<std::string> Dialogue() const {
    std::vector<std::string> rows = platform::ScreenRows(screen_);
    rows.pop_back();  // the status line
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& r : rows) {
      started = started || r.rfind("(RETURN", 0) == 0;
      if (started && !r.empty()) out.push_back(r);
    }
    return out;
  }

  platform::ScreenModel screen_;
  platform::ScriptedTerminal terminal_;
  platform::RecordingPrinter printer_;
  Console console_{screen_, terminal_};
  Output output_{console_, printer_};
  StatusLine status_{output_};
  std::unique_ptr<platform::Files> files_;

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

const std::string kAskHard = "(RETURN to repeat last filename; path names may be used)";
const std::string kAskFloppy = "(RETURN to repeat last filename)";

struct NameCase {
  const char* name;
  int disk_type;
  const char* keys;
  std::vector<std::string> dialogue;
  const char* open_name;  // "" when no file is open afterwards
};

const NameCase kNameCases[] = {
    {"empty first answer: no file", 0, "\r", {kAskHard, "name for output file:"}, ""},
    {"typed name in capitals", 0, "results.txt\r",
     {kAskHard, "name for output file: results.txt        RESULTS.TXT opened for append"},
     "RESULTS.TXT"},
    {"data-disk drive refused in a floppy configuration", 1, "b:out\r\r",
     {kAskFloppy, "name for output file: b:out        B: file not allowed", kAskFloppy,
      "name for output file:"},
     ""},
    {"the same name on a hard disk", 0, "b:out\r",
     {kAskHard, "name for output file: b:out        B:OUT opened for append"}, "B:OUT"},
    {"another drive in a floppy configuration", 2, "a:out\r",
     {kAskFloppy, "name for output file: a:out        A:OUT opened for append"}, "A:OUT"},
    {"file codes are reserved, with an extension they are not", 0, "AAA\rzeh\rAAA.TXT\r",
     {kAskHard, "name for output file: AAA        reserved name; pick another", kAskHard,
      "name for output file: zeh        reserved name; pick another", kAskHard,
      "name for output file: AAA.TXT        AAA.TXT opened for append"},
     "AAA.TXT"},
    {"a blank inside the name", 0, "my file\r\r",
     {kAskHard, "name for output file: my file        no spaces allowed", kAskHard,
      "name for output file:"},
     ""},
    {"a directory that does not exist", 0, "nodir/x.txt\r\r",
     {kAskHard, "name for output file: nodir/x.txt        path not found", kAskHard,
      "name for output file:"},
     ""},
};

TEST_F(OutputFileTest, NameChecks) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    output_.CloseFile();
    try {
      Select(c.keys, c.disk_type);
    } catch (const platform::Failure& failure) {
      ADD_FAILURE() << "failure " << failure.code;
    } catch (const platform::EndOfInput&) {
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
  EXPECT_TRUE(std::filesystem::exists("drives/B/OUT"));
  EXPECT_FALSE(std::filesystem::exists("AAA"));
}

TEST_F(OutputFileTest, EmptyAnswerReusesTheOpenFileAndAnotherNameClosesIt) {
  Select("first.txt\r");
  const platform::AppendFile* first = output_.file();
  output_.EmitLine("one");
  Select("\r");
  EXPECT_EQ(first, output_.file()) << "not opened again";
  EXPECT_EQ("name for output file:         FIRST.TXT opened for append", Dialogue()[1]);
  Select("FIRST.TXT\r");
  EXPECT_EQ(first, output_.file()) << "the name of the open file";
  output_.EmitLine("two");
  Select("second.txt\r");
  EXPECT_EQ("one\r\ntwo\r\n\x1a", ReadAll("FIRST.TXT")) << "closed with its end mark";
  output_.EmitLine("three");
  output_.CloseFile();
  EXPECT_EQ("three\r\n\x1a", ReadAll("SECOND.TXT"));
}

TEST_F(OutputFileTest, AppendingContinuesOverTheEndMark) {
  std::ofstream("old.txt", std::ios::binary) << "earlier\r\n\x1a";
  Select("old.txt\r");
  output_.EmitLine("later");
  output_.CloseFile();
  EXPECT_EQ("earlier\r\nlater\r\n\x1a", ReadAll("old.txt")) << "found in any case, one end mark";
}

TEST_F(OutputFileTest, ADirectoryAsTheNameIsAFatalOpenFailure) {
  std::filesystem::create_directory("adir");
  Select("prev.txt\r");
  try {
    Select("adir\r");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(75, failure.code);
    EXPECT_EQ(platform::Operation::kOutputFileOpen, failure.operation);
  }
  EXPECT_FALSE(output_.file_open());
  EXPECT_EQ("", output_.file_name()) << "no file claimed open";
  EXPECT_EQ("\x1a", ReadAll("PREV.TXT")) << "the previous file closed with its end mark";
  EXPECT_TRUE(std::filesystem::is_directory("adir"));
}

}  // namespace
}  // namespace screen
