// The help viewer on a session: the shipped HELP.DOC against the program's section table, the
// navigation between sections on a small HELP.DOC made here, and a missing HELP.DOC.
#include "help/help_viewer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/screen_model.h"
#include "database/tables.h"
#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"
#include "screen/console.h"

namespace help {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path ShippedHelpDoc() { return QUORBIX_SHIPPED_HELP_DOC; }

// The lines of a section, split at CR LF; false when a CR or LF stands alone or the section
// does not end with a line end.
bool SplitLines(const std::string& text, std::vector<std::string>* lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t cr = text.find('\r', start);
    if (cr == std::string::npos || cr + 1 >= text.size() || text[cr + 1] != '\n') return false;
    const std::string line = text.substr(start, cr - start);
    if (line.find('\n') != std::string::npos) return false;
    lines->push_back(line);
    start = cr + 2;
  }
  return true;
}

TEST(HelpDocTest, SectionsLieAtTheOffsetsAndEachFitsOneScreen) {
  const std::string doc = ReadAll(ShippedHelpDoc());
  const database::Tables tables;
  ASSERT_GE(static_cast<int>(doc.size()), database::kHelpOffsets.back() - 1);
  for (int n = 0; n < database::kHelpSections; ++n) {
    SCOPED_TRACE("section " + std::to_string(n));
    EXPECT_EQ(database::kHelpOffsets[n], tables.HelpSectionStart(n));
    EXPECT_EQ(database::kHelpOffsets[n + 1] - database::kHelpOffsets[n], tables.HelpSectionLength(n));
    const std::string text =
        doc.substr(tables.HelpSectionStart(n) - 1, tables.HelpSectionLength(n));
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitLines(text, &lines)) << "CR LF line ends, the last one included";
    // Section 0 is followed by an empty line and its prompt; the others by their prompt.
    EXPECT_LE(lines.size(), n == 0 ? 22u : 23u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
    if (n > 0) {
      EXPECT_NE(std::string::npos, lines[0].find(std::to_string(n) + "  ")) << lines[0];
    }
  }
  const std::string index = doc.substr(0, tables.HelpSectionLength(0));
  for (int n = 1; n <= 12; ++n) {
    EXPECT_NE(std::string::npos, index.find(" " + std::to_string(n) + "  ")) << n;
  }
}

// What the viewer works with: the console over a terminal, the file layer, the tables and the
// help channel.
struct HelpSession {
  HelpSession(platform::Terminal& terminal, platform::Files& files)
      : console(screen, terminal), files(files) {}
  base::ScreenModel screen;
  screen::Console console;
  platform::Files& files;
  database::Tables tables;
  HelpChannel help;
};

void RunHelp(HelpSession& session) {
  help::RunHelp(session.console, session.files, session.tables, session.help);
}

// A temporary current directory for HELP.DOC, with a session made inside it.
class HelpViewerTest : public testing::Test {
 protected:
  HelpViewerTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbix-help-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    files_ = std::make_unique<platform::Files>();
    session_ = std::make_unique<HelpSession>(terminal_, *files_);
  }
  ~HelpViewerTest() override {
    session_.reset();
    files_.reset();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  // Every section holds "SECTION n" on its first line and blanks to its length.
  void WriteFixture(const std::string& name = "HELP.DOC", int cut_to = -1) {
    std::string doc;
    for (int n = 0; n < database::kHelpSections; ++n) {
      std::string text = "SECTION " + std::to_string(n) + "\r\n";
      text.resize(session_->tables.HelpSectionLength(n), ' ');
      text.replace(text.size() - 2, 2, "\r\n");
      doc += text;
    }
    if (cut_to >= 0) doc.resize(cut_to);
    std::ofstream(name, std::ios::binary) << doc;
  }

  // The section on the screen at each wait, by its first row.
  std::vector<std::string> FirstRows() const {
    std::vector<std::string> rows;
    for (const std::vector<std::string>& wait : terminal_.waits()) rows.push_back(wait[0]);
    return rows;
  }

  doubles::ScriptedTerminal terminal_;
  doubles::RecordingPrinter printer_;
  std::unique_ptr<HelpSession> session_;

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
  std::unique_ptr<platform::Files> files_;
};

struct NavigationCase {
  const char* name;
  const char* keys;
  std::vector<int> shown;  // the section on the screen at each prompt
};

const NavigationCase kNavigation[] = {
    {"RETURN at section 0 leaves", "\r", {0}},
    {"0 at section 0 leaves", "0\r", {0}},
    {"a number, then RETURN, then RETURN", "5\r\r\r", {0, 5, 0}},
    {"from section to section", "3\r12\r1\r\r\r", {0, 3, 12, 1, 0}},
    {"numbers outside 1 to 12 show section 0", "13\r-2\r32767\r\r", {0, 0, 0, 0}},
    {"0 and other numbers at a section lead to section 0", "4\r0\r7\r99\r\r", {0, 4, 0, 7, 0}},
    {"text that is not a number asks again", "x\r2\rzz\r\r\r", {0, 0, 2, 2, 0}},
};

TEST_F(HelpViewerTest, NavigatesBySectionNumbers) {
  WriteFixture();
  for (const NavigationCase& c : kNavigation) {
    SCOPED_TRACE(c.name);
    doubles::ScriptedTerminal terminal(c.keys);
    platform::Files files;
    HelpSession session(terminal, files);
    EXPECT_NO_THROW(RunHelp(session)) << "the viewer must end at section 0";
    std::vector<std::string> expected;
    for (int n : c.shown) expected.push_back("SECTION " + std::to_string(n));
    std::vector<std::string> first_rows;
    for (const std::vector<std::string>& wait : terminal.waits()) first_rows.push_back(wait[0]);
    EXPECT_EQ(expected, first_rows);
  }
}

TEST_F(HelpViewerTest, PromptsFollowTheSectionText) {
  WriteFixture();
  terminal_.Type("6\rx\r\r\r");
  RunHelp(*session_);
  const auto& waits = terminal_.waits();
  ASSERT_EQ(4u, waits.size());
  // Section 0 ends with CR LF; an empty line and the prompt follow.
  auto last_row = [](const std::vector<std::string>& rows) {
    int r = 24;
    while (r > 0 && rows[r - 1].empty()) --r;
    return r;
  };
  const std::vector<std::string>& index = waits[0];
  const int prompt_row = last_row(index);
  EXPECT_EQ(" select a number or RETURN:", index[prompt_row - 1]);
  EXPECT_EQ("", index[prompt_row - 2]) << "an empty line before the prompt";
  const std::vector<std::string>& six = waits[1];
  EXPECT_EQ(" new number or RETURN:", six[last_row(six) - 1].substr(0, 22))
      << "the prompt follows the section on the same line";
  EXPECT_EQ("Redo from start", waits[2][last_row(waits[2]) - 2]);
  EXPECT_TRUE(session_->help.open);
}

TEST_F(HelpViewerTest, ShippedSectionsShowWithoutScrolling) {
  std::filesystem::copy_file(ShippedHelpDoc(), "HELP.DOC");
  // Section 0, then each section leading to the next; RETURN at 12 comes back to section 0.
  terminal_.Type("1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12\r\r\r");
  RunHelp(*session_);
  const std::string doc = ReadAll("HELP.DOC");
  const auto& waits = terminal_.waits();
  ASSERT_EQ(14u, waits.size());
  for (int n = 0; n <= 12; ++n) {
    SCOPED_TRACE("section " + std::to_string(n));
    std::string text = doc.substr(session_->tables.HelpSectionStart(n) - 1,
                                  session_->tables.HelpSectionLength(n));
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitLines(text, &lines));
    const std::vector<std::string>& rows = waits[n];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      line.erase(line.find_last_not_of(' ') + 1);
      EXPECT_EQ(line, rows[i]) << "row " << i + 1;
    }
    const std::string prompt = n == 0 ? " select a number or RETURN:" : " new number or RETURN:";
    const std::size_t prompt_row = n == 0 ? lines.size() + 1 : lines.size();
    EXPECT_EQ(prompt, rows[prompt_row]);
    EXPECT_EQ("", rows[24]) << "the status line is cleared";
  }
}

TEST_F(HelpViewerTest, MissingHelpDocIsReportedAsTheHelpOpeningThenFoundLater) {
  try {
    RunHelp(*session_);
    FAIL() << "no failure without HELP.DOC";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(53, failure.code);
    EXPECT_EQ(platform::Operation::kHelpOpen, failure.operation);
  }
  EXPECT_FALSE(session_->help.open);
  WriteFixture("help.doc");  // found in any case of its letters
  terminal_.Type("\r");
  RunHelp(*session_);
  EXPECT_TRUE(session_->help.open);
  EXPECT_EQ(std::vector<std::string>{"SECTION 0"}, FirstRows());
}

TEST_F(HelpViewerTest, TheHelpFileStaysOpenForLaterUses) {
  WriteFixture();
  terminal_.Type("\r");
  RunHelp(*session_);
  std::filesystem::remove("HELP.DOC");  // the open channel still reads it
  terminal_.Type("9\r\r\r");
  RunHelp(*session_);
  EXPECT_EQ((std::vector<std::string>{"SECTION 0", "SECTION 0", "SECTION 9", "SECTION 0"}),
            FirstRows());
}

TEST_F(HelpViewerTest, AShortHelpDocIsAReadFailure) {
  WriteFixture("HELP.DOC", /*cut_to=*/9000);  // section 7 ends past the file's end
  terminal_.Type("6\r7\r");
  try {
    RunHelp(*session_);
    FAIL() << "no failure for a short HELP.DOC";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(62, failure.code);
    EXPECT_NE(platform::Operation::kHelpOpen, failure.operation) << "not taken for a missing file";
  }
}

}  // namespace
}  // namespace help
