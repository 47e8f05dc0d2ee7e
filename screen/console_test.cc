/*
 * Checks the two parsers with tables of cases, then the prompts, colours and key tests through a
 * Console on a real ScreenModel and a scripted terminal. Keys are queued before the call that
 * reads them, since a prompt returns only once it has an accepted line. The results are read from
 * the return value and from the screen's rows, cursor and attribute.
 */
#include "screen/console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doubles/scripted_terminal.h"

namespace screen {
namespace {

// items is compared only when valid is true; for a refused line it stays empty here and is not
// looked at.
struct ItemCase {
  const char* line;
  bool valid;
  std::vector<std::string> items;
};

TEST(SplitItemsTest, FollowsTheEntryRules) {
  const ItemCase kCases[] = {
      {"", true, {""}},
      {"  \tsmith  ", true, {"smith"}},
      {"a,b", true, {"a", "b"}},
      {"a,", true, {"a", ""}},
      {",", true, {"", ""}},
      {"\"a, b \"", true, {"a, b "}},           // quotes keep commas and blanks
      {"  \"x\"  ,y", true, {"x", "y"}},        // blanks after the closing quote
      {"\"x\"y", false, {}},                    // text after the closing quote
      {"\"open, quote", true, {"open, quote"}},  // an unclosed quote runs to the end
      {"a\t", true, {"a\t"}},                   // trailing tabs stay
      {"o'hara-smith", true, {"o'hara-smith"}},
  };
  for (const ItemCase& c : kCases) {
    std::vector<std::string> items;
    const bool valid = SplitItems(c.line, &items);
    EXPECT_EQ(c.valid, valid) << "line: " << c.line;
    if (c.valid) {
      EXPECT_EQ(c.items, items) << "line: " << c.line;
    }
  }
}

struct NumberCase {
  const char* item;
  bool valid;
  int value;
};

// The cases cover both ends of the 16-bit range, rounding of halves to even (2.5 and 3.5), and
// forms that break off early, such as "-", "." and "1e".
TEST(ParseNumberTest, TakesWholeNumbersAsTheNumericPromptsDo) {
  const NumberCase kCases[] = {
      {"", true, 0},       {"  ", true, 0},     {"5", true, 5},       {" 12 ", true, 12},
      {"-2", true, -2},    {"+7", true, 7},     {"3.4", true, 3},     {"2.5", true, 2},
      {"3.5", true, 4},    {"1e2", true, 100},  {".5", true, 0},      {"32767", true, 32767},
      {"32768", false, 0}, {"-32768", true, -32768},                 {"x5", false, 0},
      {"5x", false, 0},    {"-", false, 0},     {".", false, 0},      {"1e", false, 0},
      {"1 2", false, 0},
  };
  for (const NumberCase& c : kCases) {
    // No case expects -999, so a call that reports success without storing a number fails the
    // comparison.
    int value = -999;
    const bool valid = ParseNumber(c.item, &value);
    EXPECT_EQ(c.valid, valid) << "item: '" << c.item << "'";
    if (c.valid) {
      EXPECT_EQ(c.value, value) << "item: '" << c.item << "'";
    }
  }
}

// console_ holds references to the two members above it and must stay declared after them, as
// members are built in order of declaration.
class ConsoleTest : public testing::Test {
 protected:
  base::ScreenModel screen_;
  doubles::ScriptedTerminal terminal_;
  Console console_{screen_, terminal_};
  // Rows count from 1 as the cursor does, while the returned rows are indexed from 0.
  std::string Row(int row) { return base::ScreenRows(screen_)[row - 1]; }
};

TEST_F(ConsoleTest, QuestionPromptAddsMarkAndEndsTheLine) {
  terminal_.Type("yes\r");
  EXPECT_EQ("yes", console_.QuestionPrompt(" do you want reverse video (Y/N)"));
  EXPECT_EQ(" do you want reverse video (Y/N)? yes", Row(1));
  EXPECT_EQ(2, screen_.row());
  EXPECT_EQ(1, screen_.col());
}

// The prompt takes 23 columns and the answer 5, so the cursor stands in column 29 of the same row.
TEST_F(ConsoleTest, SameLinePromptLeavesTheCursorAfterTheAnswer) {
  terminal_.Type("SMITH\r");
  EXPECT_EQ("SMITH", console_.SameLinePrompt("most significant name: "));
  EXPECT_EQ(1, screen_.row());
  EXPECT_EQ(29, screen_.col());
}

// The refused answer's line is already ended when the message is written, so no empty row comes
// between them.
TEST_F(ConsoleTest, TooManyItemsBringRedoFromStartAndTheSamePrompt) {
  terminal_.Type("a,b\rok\r");
  EXPECT_EQ("ok", console_.PlainPrompt("name: "));
  EXPECT_EQ("name: a,b", Row(1));
  EXPECT_EQ("Redo from start", Row(2));
  EXPECT_EQ("name: ok", Row(3));
}

// Here the cursor still stands after "x,y" when the answer is refused, so the message must first
// end that line.
TEST_F(ConsoleTest, SameLineRedoStandsOnALineOfItsOwn) {
  terminal_.Type("x,y\rz\r");
  EXPECT_EQ("z", console_.SameLinePrompt("country: "));
  EXPECT_EQ("country: x,y", Row(1));
  EXPECT_EQ("Redo from start", Row(2));
  EXPECT_EQ("country: z", Row(3));
}

// The second Enter answers with an empty line, which counts as 0. The row expected at the end
// lacks the prompt's trailing blank.
TEST_F(ConsoleTest, NumericPromptRefusesTextAndTakesEmptyAsZero) {
  terminal_.Type("abc\r\r");
  EXPECT_EQ(0, console_.PlainNumber(" selection: "));
  EXPECT_EQ(" selection: abc", Row(1));
  EXPECT_EQ("Redo from start", Row(2));
  EXPECT_EQ(" selection:", Row(3));
}

// The same line would be refused by an item prompt because of its comma; here the surrounding
// blanks come back too.
TEST_F(ConsoleTest, WholeLineKeepsCommasQuotesAndBlanks) {
  terminal_.Type("  a, \"b\" \r");
  EXPECT_EQ("  a, \"b\" ", console_.WholeLine("leading letters of source: "));
  EXPECT_EQ(2, screen_.row());
}

// The "k" typed after Enter must stay queued for WaitKey. The first recorded wait shows the prompt
// without the answer, as it is taken before the line is edited.
TEST_F(ConsoleTest, EachPromptAndKeyWaitIsOneWait) {
  terminal_.Type("ab\rk");
  console_.PlainPrompt("p: ");
  EXPECT_EQ('k', console_.WaitKey());
  ASSERT_EQ(2u, terminal_.waits().size());
  EXPECT_EQ("p:", terminal_.waits()[0][0]);
}

// Setting reverse video only stores the flag, so each colour method is called again before the
// attribute is checked.
TEST_F(ConsoleTest, ColourPairsFollowReverseVideo) {
  console_.HighlightColours();
  EXPECT_EQ(112, screen_.attr());
  console_.MoreColours();
  EXPECT_EQ(240, screen_.attr());
  console_.set_reverse_video(true);
  console_.NormalColours();
  EXPECT_EQ(112, screen_.attr());
  console_.HighlightColours();
  EXPECT_EQ(7, screen_.attr());
  console_.MoreColours();
  EXPECT_EQ(135, screen_.attr());
}

// Two waiting keys need two calls, which shows that a key test does not empty the queue. No output
// flush is set in this fixture, so that part of the call does nothing.
TEST_F(ConsoleTest, KeyTestTakesExactlyOneWaitingKey) {
  terminal_.PressDuringScan("ab");
  EXPECT_TRUE(console_.TakeWaitingKey());
  EXPECT_TRUE(console_.TakeWaitingKey());
  EXPECT_FALSE(console_.TakeWaitingKey());
}

}  // namespace
}  // namespace screen
