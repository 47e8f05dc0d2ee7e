/*
 * Runs a table of command lines through InformationRequested and compares each result with what
 * the text functions return, so the table holds no wording of its own. A second test checks the
 * line lengths of both texts.
 */
#include "shell/usage.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shell {
namespace {

enum class Answer { kProgram, kUsage, kVersion };

struct RequestCase {
  std::vector<std::string> args;  // after the program's name
  Answer answer;
};

TEST(UsageTest, OnlyTheExactFirstWordIsAnsweredEveryOtherWordIsForTheProgram) {
  const RequestCase kCases[] = {
      {{"--help"}, Answer::kUsage},
      {{"--version"}, Answer::kVersion},
      {{"--help", "VARLOW"}, Answer::kUsage},
      {{}, Answer::kProgram},
      {{"--HELP"}, Answer::kProgram},  // a surname, like every other word
      {{"--Version"}, Answer::kProgram},
      {{"-h"}, Answer::kProgram},
      {{"-v"}, Answer::kProgram},
      {{"--help "}, Answer::kProgram},
      {{"--he"}, Answer::kProgram},
      {{"VARLOW", "--help"}, Answer::kProgram},
      {{"", "--version"}, Answer::kProgram},
      {{"--", "--help"}, Answer::kProgram},  // after the end of options, a surname
  };
  for (const RequestCase& c : kCases) {
    std::vector<std::string> words = c.args;
    // No closing null is added, so the function must stay below argc; the empty case passes argc
    // 1.
    std::vector<char*> argv{const_cast<char*>("Quorbix.EXE")};
    for (std::string& w : words) argv.push_back(w.data());
    const std::optional<std::string> text =
        InformationRequested(static_cast<int>(argv.size()), argv.data());
    const std::string what = testing::PrintToString(c.args);
    switch (c.answer) {
      case Answer::kProgram: EXPECT_EQ(std::nullopt, text) << what; break;
      // An empty optional never equals a string, so a missing answer fails here too.
      case Answer::kUsage: EXPECT_EQ(UsageText(), text) << what; break;
      case Answer::kVersion: EXPECT_EQ(VersionText(), text) << what; break;
    }
  }
}

TEST(UsageTest, TextsFitAnEightyColumnTerminalAndEndWithALineEnd) {
  for (const std::string& text : {UsageText(), VersionText()}) {
    // Stops the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ('\n', text.back());
    std::size_t start = 0;
    // Measures each line without its line end: for "ab\ncd\n" start goes 0, 3, 6, and the search
    // from 6 finds nothing.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    }
  }
}

}  // namespace
}  // namespace shell
