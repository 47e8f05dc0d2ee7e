// The entry printer's lines as the menu shows them: through the screen's sink to the screen,
// the printer and the output file.
#include "database/entry_printer.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/screen_model.h"
#include "base/text.h"
#include "database/tables.h"
#include "database/test_data_dir.h"
#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "screen/console.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/screen_sink.h"

namespace database {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kTitles =
    "Abbott, R. and Lee, M. The Long Road, 1962\n"  // AB
    "Bulletin of the Harbour Society (Leith)\r\n";  // AC

// Lines as the printer and the output file receive them.
std::string PrinterText(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The same lines as the screen rows show them, without trailing blanks.
Lines OnScreen(Lines lines) {
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  return lines;
}

// One entry printed from a data file on drive T:, to screen, printer and output file.
class EntryFixture {
 public:
  EntryFixture()
      : console_(screen_, terminal_),
        out_(console_, printer_),
        status_(out_),
        sink_(out_, status_),
        tables_(kTitles) {
    out_.switches().printer = true;  // also keeps the " more " prompt out of the way
  }

  // Writes the file, reads its first record and prints that entry.
  int Print(const std::string& bytes) {
    dir_.Write("DATA", bytes);
    data_.Open(dir_.files(), "T:DATA");
    data_.Read(&record_);
    return PrintNext(record_);
  }
  // Prints the entry whose first record is in *record, read from the file.
  int PrintNext(Record& record) { return EntryPrinter(tables_).Print(data_, record, sink_); }
  int PrintWithOutputFile(const std::string& bytes) {
    out_.OpenFile("T:OUT.TXT", dir_.files().OpenAppend("T:OUT.TXT"));
    out_.switches().file = true;
    const int pages = Print(bytes);
    out_.FlushFile();  // read back while open: no end mark yet
    return pages;
  }

  Lines Rows() const {
    Lines rows = base::ScreenRows(screen_);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  std::string printed() const { return printer_.all(); }
  std::string file_text() const { return dir_.Read("OUT.TXT"); }
  const Record& record() const { return record_; }
  DataChannel& data() { return data_; }

 private:
  TestDataDir dir_;
  base::ScreenModel screen_;
  doubles::ScriptedTerminal terminal_;
  screen::Console console_;
  doubles::RecordingPrinter printer_;
  screen::Output out_;
  screen::StatusLine status_;
  searches::ScreenSink sink_;
  Tables tables_;
  DataChannel data_;
  Record record_;
};

TEST(EntryPrintingTest, WholeEntryReachesScreenPrinterAndFile) {
  // Groups of 24 characters: after three the cursor stands at column 73, so the fourth starts a
  // new line. The continuation record's countries are never shown. The long citation is split
  // at the first blank from position 70 on.
  const std::string issue = std::string(62, 'X') + " AB CDEFGH";
  EntryFixture f;
  const int pages = f.PrintWithOutputFile(
      "VARLOW,TAVIN,T,CZ6075CZ6175CZ6275CZ6375IT8080XX,AB(12-15 20)AA12/3/81()*\r\n"
      "VARLOW,TAVIN,T,FR8080,AA" + issue + "(123-145)AC(8-12)\r\n"
      "VARLOW,,,,AB(1)\r\n");
  const Lines lines = {
      "VARLOW  TAVIN T",
      "  Czechoslovakia 1960-75  Czechoslovakia 1961-75  Czechoslovakia 1962-75",
      "  Czechoslovakia 1963-75  Italy 1980",
      "    Abbott, R. and Lee, M. The Long Road, 1962 (12-15 20)",
      "     12/3/81",
      "     " + std::string(62, 'X') + " AB",
      "      CDEFGH (123-145)",
      "    Bulletin of the Harbour Society (Leith) (8-12)",
      "  total pages: 34",
  };
  EXPECT_EQ(34, pages);  // 5 + 1 + 23 + 5
  EXPECT_EQ(lines, f.Rows());
  EXPECT_EQ(PrinterText(lines), f.printed());
  EXPECT_EQ(PrinterText(lines), f.file_text());
  // The storage holds the entry's last record; the channel stands at the next entry.
  EXPECT_EQ("AA" + issue + "(123-145)AC(8-12)", f.record().sources);
  Record next;
  f.data().Read(&next);
  EXPECT_EQ("AB(1)", next.sources);
}

TEST(EntryPrintingTest, NameAndCountryLines) {
  struct Case {
    const char* name;
    std::string record;
    Lines lines;
  };
  const Case kCases[] = {
      {"empty names keep their blanks, no countries no line", "SMITH,,,,\r\n",
       {"SMITH   ", "  total pages: 0"}},
      {"countries shorter than a group give an empty line", "SMITH,A,B,IT75,\r\n",
       {"SMITH  A B", "", "  total pages: 0"}},
      {"two characters past the last group are ignored", "SMITH,A,,IT7582FR,\r\n",
       {"SMITH  A ", "  Italy 1975-82", "  total pages: 0"}},
      {"a group starts a new line from column 56 on",
       "SMITH,A,,CZ6075CZ6175IT7582IT7582,\r\n",
       {"SMITH  A ", "  Czechoslovakia 1960-75  Czechoslovakia 1961-75  Italy 1975-82",
        "  Italy 1975-82", "  total pages: 0"}},
      {"shared codes show the earlier name, unknown codes themselves",
       "SMITH,A,,SL6070ZB8182XX7071,\r\n",
       {"SMITH  A ", "  Sri Lanka 1960-70  Zimbabwe 1981-82  XX 1970-71", "  total pages: 0"}},
  };
  for (const Case& c : kCases) {
    EntryFixture f;
    EXPECT_EQ(0, f.Print(c.record)) << c.name;
    EXPECT_EQ(OnScreen(c.lines), f.Rows()) << c.name;
    EXPECT_EQ(PrinterText(c.lines), f.printed()) << c.name;
  }
}

TEST(EntryPrintingTest, CitationLines) {
  const std::string x70(70, 'X');
  struct Case {
    const char* name;
    std::string sources;
    Lines lines;
    int pages;
  };
  const Case kCases[] = {
      {"single page", "AB(3)", {"    Abbott, R. and Lee, M. The Long Road, 1962 (3)"}, 1},
      {"issue and no pages", "ACMAY 1981()", {"    Bulletin of the Harbour Society (Leith) MAY 1981"}, 1},
      {"neither issue nor pages", "AB()", {"    Abbott, R. and Lee, M. The Long Road, 1962"}, 1},
      {"source code AA has an empty title", "AA4/5/62(7 9)", {"     4/5/62 (7 9)"}, 2},
      {"empty sources field", "", {}, 0},
      {"a line of 79 characters stays whole", "AA" + std::string(67, 'X') + "(1-10)",
       {"     " + std::string(67, 'X') + " (1-10)"}, 10},
      {"a line of 80 characters is split", "AA" + std::string(68, 'X') + "(1-10)",
       {"     " + std::string(68, 'X'), "      (1-10)"}, 10},
      {"the blank at position 70 itself splits", "AA" + std::string(64, 'X') + " " +
       std::string(20, 'Y') + "()", {"     " + std::string(64, 'X'), "      " + std::string(20, 'Y')}, 1},
      {"no blank from position 70 on: unsplit", "AA" + x70 + x70 + "()", {"     " + x70 + x70}, 1},
      {"split only once", "AA" + x70 + " " + x70 + x70 + " Z()",
       {"     " + x70, "      " + x70 + x70 + " Z"}, 1},
      // Fields that break the grammar: each citation still gives one line and at least a page.
      {"a citation without \")\" runs to the end", "AB12(3-",
       {"    Abbott, R. and Lee, M. The Long Road, 1962 12 (3-"}, 1},
      {"a citation without \"(\" is all issue", "ACNO PAGES", {"    Bulletin of the Harbour Society (Leith) NO PAGES"}, 1},
      {"a source code outside AB to MG has no title", "ZZ(4)a*(5)", {"     (4)", "     (5)"}, 2},
      {"text after the last citation", "AB(1)XY", {"    Abbott, R. and Lee, M. The Long Road, 1962 (1)", "    "}, 2},
  };
  for (const Case& c : kCases) {
    EntryFixture f;
    EXPECT_EQ(c.pages, f.Print("N,,," + std::string(",\"") + c.sources + "\"\r\n")) << c.name;
    Lines lines = {"N   "};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("  total pages:" + base::NumberText(c.pages));
    EXPECT_EQ(PrinterText(lines), f.printed()) << c.name;
  }
}

TEST(EntryPrintingTest, ContinuationRecords) {
  EntryFixture f;
  // "*" alone holds no citation and continues; a continuation record's countries stay unshown.
  EXPECT_EQ(2, f.Print("N,A,B,IT7582,*\r\nN,A,B,FR8080,AB(1)*\r\nN,A,B,,AC(2)\r\n"));
  EXPECT_EQ(PrinterText({"N  A B", "  Italy 1975-82",
                         "    Abbott, R. and Lee, M. The Long Road, 1962 (1)",
                         "    Bulletin of the Harbour Society (Leith) (2)", "  total pages: 2"}),
            f.printed());
  EXPECT_TRUE(f.data().AtEnd());
}

TEST(EntryPrintingTest, MissingContinuationRecordIsInputPastEnd) {
  EntryFixture f;
  try {
    f.Print("N,A,B,,AB(1)*\r\n");
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(62, failure.code);
  }
}

TEST(EntryPrintingTest, ArbitraryBytesNeverBreakThePrinter) {
  // Records and sources fields that follow no grammar at all: every entry is printed without
  // reading outside its fields (the sanitizer build checks), and the count stays in 16 bits.
  std::mt19937 random(1962);
  const std::string alphabet = "AB()*- 0123456789Z.,\"\r\n";
  std::string bytes;
  for (int i = 0; i < 4000; ++i) {
    const int length = static_cast<int>(random() % 40);
    for (int j = 0; j < length; ++j) bytes += alphabet[random() % alphabet.size()];
  }
  EntryFixture f;
  int entries = 0;
  try {
    f.Print(bytes);
    for (++entries; !f.data().AtEnd(); ++entries) {
      Record record;
      f.data().Read(&record);
      const int pages = f.PrintNext(record);
      EXPECT_GE(pages, -32768);
      EXPECT_LE(pages, 32767);
    }
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(62, failure.code);  // the random file ends inside a record
  }
  EXPECT_GT(entries, 100);
  for (int i = 0; i < 2000; ++i) {
    std::string paren;
    const int length = static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) paren += alphabet[random() % alphabet.size()];
    const int pages = CountPages(paren, 0);
    EXPECT_GE(pages, -32768) << paren;
    EXPECT_LE(pages, 32767) << paren;
  }
}

}  // namespace
}  // namespace database
