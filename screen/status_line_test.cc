/*
 * Checks the text and attributes of the status row after messages, progress and indicators
 * overwrite one another, then the abort question and how often it polls the terminal.
 * PressDuringScan supplies the key that a check finds waiting, while Type supplies the keys for
 * prompts and waits. Row25 keeps trailing blanks; the rows from ScreenRows and waits() are
 * compared without them.
 */
#include "screen/status_line.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"

namespace screen {
namespace {

class StatusLineTest : public testing::Test {
 protected:
  std::string Row25() { return screen_.RowText(25); }
  base::ScreenModel screen_;
  doubles::ScriptedTerminal terminal_;
  doubles::RecordingPrinter printer_;
  Console console_{screen_, terminal_};
  Output output_{console_, printer_};
  StatusLine status_{output_};
};

TEST(ProgressTextTest, RunsFromPointSixToNinetyNinePointThree) {
  // 1 / 1.5611 is 0.64, shown as 0.6 and padded to four characters; 100 / 1.5611 is 64.06, shown
  // as 64.1.
  EXPECT_EQ(" percent completed:  0.6 ", ProgressText(0));
  EXPECT_EQ(" percent completed: 99.3 ", ProgressText(154));
  EXPECT_EQ(" percent completed: 64.1 ", ProgressText(99));
  EXPECT_EQ(25u, ProgressText(0).size());
}

TEST_F(StatusLineTest, ShorterMessageBlanksTheTailOfTheLongerOne) {
  console_.MoveTo(7, 3);
  status_.ShowMessage(" searching for KORVENSTRAND  T ");
  status_.ShowMessage(" search completed ");
  // The first message is 31 characters long and the second 18, so columns 19 to 31 are blanked and
  // 62 blanks fill out the row.
  EXPECT_EQ(" search completed " + std::string(62, ' '), Row25());
  for (int c = 1; c <= 18; ++c) EXPECT_EQ(112, screen_.At(25, c).attr);
  EXPECT_EQ(7, screen_.At(25, 19).attr);
  EXPECT_EQ(7, screen_.row());  // the cursor comes back
  EXPECT_EQ(3, screen_.col());
}

TEST_F(StatusLineTest, EmptyMessageErasesTheProgressText) {
  status_.ShowProgress(0);
  // The progress text counts as a message 25 characters long: a shorter one blanks the rest.
  status_.ShowMessage("x");
  EXPECT_EQ("x" + std::string(79, ' '), Row25());
  EXPECT_EQ(7, screen_.At(25, 25).attr);  // the progress text's last blank is blanked too
  // With no text to write, the one column left by "x" is still blanked.
  status_.ShowMessage("");
  EXPECT_EQ(std::string(80, ' '), Row25());
}

TEST_F(StatusLineTest, IndicatorsHaveTheirColumnsAndLeaveColumn69) {
  // Column 69 lies between the printer indicator (59 to 68) and the file indicator (70 to 78); the
  // mark there shows up a write that runs over either edge.
  screen_.MoveTo(25, 69);
  screen_.Put('#');
  status_.ShowIndicator(StatusLine::Indicator::kPrinter, " PRINT ON ");
  status_.ShowIndicator(StatusLine::Indicator::kFile, " FILE ON ");
  EXPECT_EQ(" PRINT ON # FILE ON  ", Row25().substr(58, 21));
  EXPECT_EQ(112, screen_.At(25, 59).attr);
  EXPECT_EQ(112, screen_.At(25, 78).attr);
  status_.ShowIndicator(StatusLine::Indicator::kFile, "");
  EXPECT_EQ(" PRINT ON #" + std::string(10, ' '), Row25().substr(58, 21));
}

TEST_F(StatusLineTest, FinishSearchErasesIndicatorsAndWaitsForAKey) {
  status_.ShowIndicator(StatusLine::Indicator::kPrinter, " PRINT ON ");
  status_.ShowProgress(154);
  terminal_.Type("q");
  status_.FinishSearch();
  ASSERT_EQ(1u, terminal_.waits().size());
  // Matching the whole row also proves that the printer indicator and the tail of the 25-character
  // progress text are gone.
  EXPECT_EQ(" search completed", terminal_.waits()[0][24]);
}

TEST_F(StatusLineTest, AbortQuestionOnlyForAWaitingKeyAndOnlyYEnds) {
  status_.AbortCheck();  // no key waiting: nothing asked
  EXPECT_TRUE(terminal_.waits().empty());
  struct Case {
    const char* answer;
    bool ends;
  };
  // The whole answer must be Y, in either case, so "yes" continues the scan.
  for (const Case c : {Case{"y", true}, Case{"Y", true}, Case{"yes", false}, Case{"N", false},
                       Case{"", false}}) {
    base::ScreenModel screen;
    doubles::ScriptedTerminal terminal;
    Console console(screen, terminal);
    Output output(console, printer_);
    // A new StatusLine starts with its count at 1, so its first check polls the terminal.
    StatusLine status(output);
    terminal.PressDuringScan("k");
    terminal.Type(std::string(c.answer) + "\r");
    bool ended = false;
    try {
      status.AbortCheck();
    } catch (const platform::ReturnToMenu&) {
      ended = true;
    }
    EXPECT_EQ(c.ends, ended) << c.answer;
    std::string shown = "abort(Y/N)? " + std::string(c.answer);
    shown.erase(shown.find_last_not_of(' ') + 1);  // rows are compared without trailing blanks
    EXPECT_EQ(shown, base::ScreenRows(screen)[0]);
    EXPECT_FALSE(console.TakeWaitingKey()) << "the key was consumed";
  }
}

// A terminal that asks for keys only every third record of a scan, counting its key tests.
class StridedTerminal : public doubles::ScriptedTerminal {
 public:
  // Counts the polls that reach the terminal, then lets the scripted one answer.
  std::optional<platform::Key> PollKey(const base::ScreenModel& screen) override {
    ++polls;
    return ScriptedTerminal::PollKey(screen);
  }
  int KeyTestStride() const override { return 3; }
  int polls = 0;
};

TEST(AbortCheckStrideTest, TheTerminalIsAskedEveryStrideChecks) {
  base::ScreenModel screen;
  StridedTerminal terminal;
  doubles::RecordingPrinter printer;
  Console console(screen, terminal);
  Output output(console, printer);
  StatusLine status(output);
  // The count falls from 1 to 0, the terminal is polled, and the stride sets the count to 3,
  // leaving two quiet checks.
  status.AbortCheck();  // the first check asks
  EXPECT_EQ(1, terminal.polls);
  EXPECT_EQ(2, status.QuietChecks());
  status.AbortCheck();
  EXPECT_EQ(1, status.QuietChecks());
  status.TakeQuietChecks(1);  // a record passed over
  EXPECT_EQ(0, status.QuietChecks());
  status.AbortCheck();  // the fourth record's check asks again
  EXPECT_EQ(2, terminal.polls);
  // Nine checks at a stride of 3 poll three more times, 2 + 3 = 5, and leave the count at 3 again.
  for (int i = 0; i < 9; ++i) status.AbortCheck();
  EXPECT_EQ(5, terminal.polls);
  // A key waiting is found at the next check that asks, and the question comes then.
  terminal.PressDuringScan("k");
  terminal.Type("n\r");
  status.AbortCheck();
  status.AbortCheck();
  EXPECT_EQ(5, terminal.polls);
  EXPECT_TRUE(terminal.waits().empty());
  status.AbortCheck();
  EXPECT_EQ(6, terminal.polls);
  ASSERT_EQ(1u, terminal.waits().size());
}

}  // namespace
}  // namespace screen
