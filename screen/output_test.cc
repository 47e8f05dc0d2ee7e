/*
 * Tests paging, wrapping and printing by driving Output over a screen model, a terminal fed with
 * typed keys and a printer that records what it is sent. A test queues its keys before emitting
 * lines, since the prompt takes its key in the middle of EmitLine. The prompt's text is read from
 * the rows the terminal keeps at each wait, and what remains afterwards from the screen.
 */
#include "screen/output.h"

#include <string>

#include <gtest/gtest.h>

#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"

namespace screen {
namespace {

class OutputTest : public testing::Test {
 protected:
  void EmitNumbered(int count) {
    for (int i = 1; i <= count; ++i) output_.EmitLine("line " + std::to_string(i));
  }
  std::string More() { return screen_.RowText(25).substr(49, 6); }

  base::ScreenModel screen_;
  doubles::ScriptedTerminal terminal_;
  doubles::RecordingPrinter printer_;
  // Members are built in the order declared, so the screen, terminal and printer must stay above
  // the console and output that take them.
  Console console_{screen_, terminal_};
  Output output_{console_, printer_};
};

TEST_F(OutputTest, TwentiethLineBringsBlinkingMoreAndAKeyErasesIt) {
  terminal_.Type(" ");
  EmitNumbered(21);
  ASSERT_EQ(1u, terminal_.waits().size());
  const std::vector<std::string>& at_prompt = terminal_.waits()[0];
  EXPECT_EQ("line 20", at_prompt[19]);
  EXPECT_EQ(std::string(49, ' ') + " more", at_prompt[24]);
  EXPECT_EQ("      ", More());
  // Blank text alone would not prove the erasure: columns 50 to 55 must also be back at attribute
  // 7.
  for (int c = 50; c <= 55; ++c) EXPECT_EQ(7, screen_.At(25, c).attr);
  EXPECT_EQ("line 21", base::ScreenRows(screen_)[20]);
}

// Looks at the " more " cell from inside the key wait.
struct PeekingTerminal : doubles::ScriptedTerminal {
  uint8_t seen = 0;
  // The prompt is erased once its key arrives, so its attribute has to be caught here, during the
  // wait.
  void WaitBegins(const base::ScreenModel& s) override { seen = s.At(25, 50).attr; }
};

TEST(OutputPagingTest, MoreUsesTheBlinkingPairOfTheVideoMode) {
  struct Case {
    bool reverse;
    uint8_t attr;
  };
  // Each pair has 128 added for blinking: 112 + 128 = 240 and, reversed, 7 + 128 = 135.
  for (const Case c : {Case{false, 240}, Case{true, 135}}) {
    base::ScreenModel screen;
    PeekingTerminal terminal;
    terminal.Type("x");
    Console console(screen, terminal);
    console.set_reverse_video(c.reverse);
    doubles::RecordingPrinter printer;
    Output output(console, printer);
    output.PromptAfterNextLine();
    output.EmitLine("last");
    EXPECT_EQ(c.attr, terminal.seen) << "reverse " << c.reverse;
  }
}

TEST_F(OutputTest, NAtMoreAbandonsTheCommand) {
  for (const char* key : {"N", "n"}) {
    base::ScreenModel screen;
    doubles::ScriptedTerminal terminal(key);
    Console console(screen, terminal);
    Output output(console, printer_);
    output.PromptAfterNextLine();
    // Stays false, and fails the test, if EmitLine returns without throwing.
    bool abandoned = false;
    try {
      output.EmitLine("x");
    } catch (const platform::ReturnToMenu& back) {
      abandoned = back.abandoned;
    }
    EXPECT_TRUE(abandoned) << key;
  }
}

TEST_F(OutputTest, PrinterOrFileOutputSuppressesPaging) {
  output_.switches().printer = true;
  EmitNumbered(40);
  EXPECT_TRUE(terminal_.waits().empty());
  EXPECT_EQ(0, output_.paging().line_counter);
  std::string expected;
  for (int i = 1; i <= 40; ++i) expected += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(expected, printer_.all());
}

TEST_F(OutputTest, ForcedPageBreakPromptsEvenWithPrinterOn) {
  output_.switches().printer = true;
  terminal_.Type("y");
  output_.ForcePageBreak();
  EXPECT_EQ(1u, terminal_.waits().size());
  EXPECT_FALSE(output_.paging().force);
}

TEST_F(OutputTest, LongLineWrapsOnScreenCountsOnceAndPrintsWhole) {
  output_.switches().printer = true;
  const std::string line(100, 'x');
  output_.EmitLine(line);
  EXPECT_EQ(std::string(80, 'x'), base::ScreenRows(screen_)[0]);
  EXPECT_EQ(std::string(20, 'x'), base::ScreenRows(screen_)[1]);
  EXPECT_EQ(line + "\r\n", printer_.all());
  // Lines are not counted while the printer is on, so it goes off before the counter is checked.
  output_.switches().printer = false;
  output_.StartPage();
  output_.EmitLine(line);
  EXPECT_EQ(1, output_.paging().line_counter);
}

TEST_F(OutputTest, EmitTextThenEmptyEmitLineMakesOneCountedLine) {
  output_.switches().printer = true;
  output_.EmitText("Italy 1975-82");
  output_.EmitLine("");
  EXPECT_EQ("Italy 1975-82\r\n", printer_.all());
  // Row 2 shows that the empty line ended the row EmitText began and added none of its own.
  EXPECT_EQ(2, screen_.row());
}

}  // namespace
}  // namespace screen
