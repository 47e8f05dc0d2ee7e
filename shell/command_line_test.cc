#include "shell/command_line.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/menu_loop.h"

namespace shell {
namespace {

struct SplitCase {
  const char* tail;
  std::array<std::string, 3> words;
};

TEST(CommandLineTest, SplitsIntoAtMostThreeWordsWhereEveryBlankCounts) {
  const SplitCase kCases[] = {
      {"  abcd efg  hij", {"ABCD", "EFG", ""}},  // the second blank ends the split
      {"varlow tavin", {"VARLOW", "TAVIN", ""}},
      {"a b c d", {"A", "B", "C"}},
      {"korv?", {"KORV?", "", ""}},
      {"", {"", "", ""}},
      {"   ", {"", "", ""}},
      {"x  y", {"X", "", "Y"}},
      {"o'hara \xe9mile", {"O'HARA", "\xe9MILE", ""}},  // only a to z change
  };
  for (const SplitCase& c : kCases) EXPECT_EQ(c.words, SplitCommandLine(c.tail)) << c.tail;
}

TEST(CommandLineTest, TailJoinsTheArguments) {
  char a0[] = "Quorbix.EXE", a1[] = "VARLOW", a2[] = "TAVIN";
  char* argv[] = {a0, a1, a2};
  EXPECT_EQ("VARLOW TAVIN", CommandTail(3, argv));
}

// A first "--" ends the options and is no word; any later one is a word like another.
TEST(CommandLineTest, AFirstEndOfOptionsIsLeftOut) {
  const std::pair<std::vector<std::string>, const char*> kCases[] = {
      {{"--", "--help"}, "--help"},
      {{"--", "VARLOW", "TAVIN"}, "VARLOW TAVIN"},
      {{"--"}, ""},
      {{"--", "--"}, "--"},
      {{"VARLOW", "--"}, "VARLOW --"},
      {{"---"}, "---"},
  };
  for (const auto& [args, tail] : kCases) {
    std::vector<std::string> words = args;
    std::vector<char*> argv{const_cast<char*>("Quorbix.EXE")};
    for (std::string& w : words) argv.push_back(w.data());
    EXPECT_EQ(tail, CommandTail(static_cast<int>(argv.size()), argv.data()))
        << testing::PrintToString(args);
  }
}

// The arguments come in UTF-8 and become code page 437 as typed text does.
TEST(CommandLineTest, TailIsConvertedToTheCodePage) {
  const std::pair<const char*, const char*> kCases[] = {
      {"m\xc3\xbcller", "m\x81ller"},                 // u with diaeresis
      {"\xc3\x89mile \xe2\x96\x88", "\x90mile \xdb"},  // capital E acute, full block
      {"a\xe2\x82\xac" "b", "aEURb"},                  // the euro sign: its nearest letters
      {"a\xe4\xb8\xad" "b", "ab"},                     // stands for nothing: left out
      {"\xc3\x9a\xc3\x98", "\xa3O"},                    // U acute as its small form, O stroke as O
      {"\xe9mile", "\xe9mile"},                         // not UTF-8: the byte stays itself
      {"x\xc3", "x\xc3"},                               // a sequence cut short
      {"\xc0\x80z", "\xc0\x80z"},                       // an overlong form is two bytes
      {"tab\tend", "tab\tend"},                         // ASCII as it is
  };
  for (const auto& [argument, tail] : kCases) {
    char a0[] = "Quorbix.EXE";
    std::string a1 = argument;
    char* argv[] = {a0, a1.data()};
    EXPECT_EQ(tail, CommandTail(2, argv)) << argument;
  }
  EXPECT_EQ((std::array<std::string, 3>{"M\x81LLER", "", ""}), SplitCommandLine("m\x81ller"));
}

struct SelectionCase {
  const char* selection;
  bool printer;
  bool file;
  Command command;
};

TEST(SelectionTest, SwitchesAndDispatch) {
  const SelectionCase kCases[] = {
      {"NP", true, false, Command::kName},
      {"NFP", true, true, Command::kName},
      {"N F P", true, true, Command::kName},
      {"PN", false, false, Command::kNone},  // "P" at position 1 switches nothing
      {"P", false, false, Command::kPhonetic},
      {"LF", false, true, Command::kNone},
      {"L", false, false, Command::kLeadingLetters},
      {"XP", true, false, Command::kNone},
      {"X", false, false, Command::kExit},
      {"CFP", true, true, Command::kCountry},
      {"EP", true, false, Command::kExtract},
      {"R", false, false, Command::kReconfigure},
      {"RF", false, true, Command::kNone},
      {"H", false, false, Command::kHelp},
      {"", false, false, Command::kNone},
  };
  for (const SelectionCase& c : kCases) {
    const SelectionSwitches s = SwitchesOf(c.selection);
    EXPECT_EQ(c.printer, s.printer) << c.selection;
    EXPECT_EQ(c.file, s.file) << c.selection;
    EXPECT_EQ(c.command, CommandOf(c.selection)) << c.selection;
  }
}

}  // namespace
}  // namespace shell
