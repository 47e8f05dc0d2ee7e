// Bad input to the whole program on a session: data files that break the record grammar or
// stretch it, and keys of every kind at every prompt. Each case must end in the program's
// designed behaviour: the normal end when the keys run out (status 0), or for a data file that
// ends inside a record the fatal end with "Input past end of file" (status 1). A crash, a hang
// or a read out of bounds fails the run (the sanitizer build runs these tests too).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "database/tables.h"
#include "tests/common/program_session.h"

namespace {

using program_test::Outcome;

struct DataCase {
  const char* name;
  std::string records;   // the bytes of the data file that holds SMITH, before the end mark
  int status;            // 0, or 1 for the fatal end
  const char* shows;     // text on the last screen
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * times);
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::vector<DataCase> DataCases() {
  using namespace std::string_literals;
  const std::string ten_mb = std::string(10 * 1000 * 1000, 'Q');
  return {
      {"a 10 MB sources field", "SMITH,JOHN,,FR4550,AB(1 2)" + ten_mb + "\r\n", 0, ""},
      {"a 10 MB quoted next name", "SMITH,\"" + ten_mb + "\",,FR4550,AB(1)\r\n", 0, ""},
      {"a missing closing quote", "SMITH,\"JOHN,,FR4550,AB(1)\r\n", 1, "Input past end of file"},
      {"no line end at the end", "SMITH,JOHN,,FR4550,AB(1)", 0, ""},
      {"bytes 0 and 255", "SM\0ITH,JO\xFFHN,\xFF,FR45\0" "50,AB(\xFF)\0\r\n"s, 0, ""},
      {"100,000 records of one surname", Repeat("SMITH,JOHN,,FR4550,AB(1-2)\r\n", 100000), 0, ""},
      {"a continuation mark on the last record", "SMITH,JOHN,,FR4550,AB(1)*\r\n", 1,
       "Input past end of file"},
      {"a citation without its parenthesis", "SMITH,JOHN,,FR4550,AB(12-15 20\r\n", 0, ""},
      {"a countries field of odd length", "SMITH,JOHN,,FR45,AB(1)\r\n", 0, ""},
      {"a source code outside AB to MG", "SMITH,JOHN,,FR4550,ZZ(1)AA()\r\n", 0, ""},
      {"an empty line after the last record", "SMITH,JOHN,,FR4550,AB(1)\r\n\r\n", 1,
       "Input past end of file"},
  };
}

// Each command that reads the file holding SMITH: a name search, the leading letters, the
// phonetic search and the two scans, each with file output where it has one.
const char* const kCommands[] = {
    "NF\rOUT.TXT\rSMITH\rJOHN\r\r\r",
    "L\rSMI\r\r" ,
    "P\rSMITH\r",
    "CF\rOUT.TXT\rFrance\r\r\r",
    "EF\rOUT.TXT\rHalv\ry\r\r",
};

TEST(BadDataTest, EveryCommandEndsAsDesigned) {
  program_test::ProgramSession program;
  const database::Tables tables;
  const std::string smith_file = tables.FileCode(*tables.FileLookup("SMITH"));
  for (const DataCase& c : DataCases()) {
    program.WriteDataFile(smith_file, c.records + program_test::kEndMark);
    for (const char* keys : kCommands) {
      SCOPED_TRACE(std::string(c.name) + ", keys " + testing::PrintToString(std::string(keys)));
      const Outcome outcome = program.Run(std::string(keys) + std::string(100, ' ') + "X\r");
      // The two scans read every record and so must meet the broken one; the other searches
      // meet it only where they read on (the leading-letters and phonetic searches take an
      // entry by its records one at a time and end at the end of the file).
      const bool scan = keys[0] == 'C' || keys[0] == 'E';
      if (c.status == 0) {
        EXPECT_EQ(0, outcome.status) << outcome.last_screen;
      } else if (outcome.status != 0 || scan) {
        EXPECT_EQ(c.status, outcome.status);
        EXPECT_NE(std::string::npos, outcome.last_screen.find(c.shows)) << outcome.last_screen;
      }
      if (program.HasOutputFile()) {
        const std::string out = program.OutputFile();
        EXPECT_FALSE(out.empty() || out.back() != program_test::kEndMark) << "no end mark";
        std::filesystem::remove(program.dir() / "OUT.TXT");
      }
    }
  }
}

// A data file holding only its end mark, in every file: nothing is found anywhere.
TEST(BadDataTest, OnlyEndMarks) {
  program_test::ProgramSession program;
  const database::Tables tables;
  for (int i = 0; i < database::kFileCount; ++i) {
    program.WriteDataFile(tables.FileCode(i), std::string(1, program_test::kEndMark));
  }
  for (const char* keys : kCommands) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(0, program.Run(std::string(keys) + std::string(5, ' ') + "X\r").status);
  }
  const Outcome outcome = program.Run("N\rSMITH\rJOHN\r\r\r");
  EXPECT_NE(std::string::npos, outcome.last_screen.find("not found: ")) << outcome.last_screen;
}

// Where each prompt and single-key wait of the program is reached, and what follows the typed
// answer there, so that the rest of the command runs on.
struct Prompt {
  const char* name;
  const char* before;
  const char* after;
};

const Prompt kPrompts[] = {
    {"menu selection", "", ""},
    {"name: surname", "N\r", "\r\r\r"},
    {"name: next", "N\rVARLOW\r", "\r\r\r"},
    {"name: least", "N\rVARLOW\rTAVIN\r", "\r\r"},
    {"name: second surname", "N\rAAAQX\r\r\r", "\r\r\r"},
    {"finish search key", "N\rAAAQX\r\r\r\r", "X\r"},
    {"leading letters", "L\r", "\r\r"},
    {"leading next letters", "L\rAAAQ\r", "\r"},
    {"phonetic spelling", "P\r", "\r"},
    {"country", "C\r", "\r\r\r"},
    {"country beginning year", "C\rFrance\r", "\r\r\r"},
    {"country ending year", "C\rFrance\r45\r", "\r\r"},
    {"country second request", "C\rFrance\r\r", "\r\r"},
    {"chart key", "C\rFrance\r\r\r\r", "X\r"},
    {"source letters", "E\r", "\ry\r\r"},
    {"right source question", "E\rHalv\r", "\r\r"},
    {"issue", "E\rHalv\ry\r", "\r"},
    {"output file name", "NF\r", "\r\r\r"},
    {"help number", "H\r", "\r"},
    {"reconfigure: cover name question", "R\r", "\r\r\r"},
    {"reconfigure: new cover name", "R\rY\r", "\rN\r\r"},
    {"reconfigure: reverse video", "R\rN\r", "\r\r"},
    {"reconfigure: disk type", "R\rN\rN\r", "\r"},
    {"reconfigure: drive", "R\rN\rN\r2\r", "\rX\r"},
};

// A prompt shows by its name in the test's name and in its reports.
void PrintTo(const Prompt& prompt, std::ostream* os) { *os << prompt.name; }

// Failures the program ends on by design when a typed name is a bad file name: an output file
// named by a control character, a directory or the root.
bool DesignedFatal(const Outcome& outcome) {
  for (const char* message : {"Bad file name", "Path/File access error", "Permission denied"}) {
    if (outcome.last_screen.find(message) != std::string::npos) return true;
  }
  return false;
}

class BadKeysTest : public testing::TestWithParam<Prompt> {
 protected:
  // The run ended as designed: normally, or at the output file name with a fatal end for a
  // name the file layer refuses.
  void ExpectDesignedEnd(const Outcome& outcome, const std::string& what) {
    if (outcome.status != 0 && std::string(GetParam().name) == "output file name" &&
        DesignedFatal(outcome)) {
      return;
    }
    EXPECT_EQ(0, outcome.status) << what << "\n" << outcome.last_screen;
  }
  program_test::ProgramSession program_;
};

// Every byte 0 to 255 typed alone at the prompt, then Enter and the rest of the command.
TEST_P(BadKeysTest, EveryByte) {
  const Prompt& p = GetParam();
  for (int b = 0; b < 256; ++b) {
    const std::string keys = std::string(p.before) + static_cast<char>(b) + "\r" + p.after;
    ExpectDesignedEnd(program_.Run(keys), "byte " + std::to_string(b));
  }
}

// Lines of 10,000 characters (one letter; every byte 32 to 255 in turn), runs of Backspace and
// commas, escape sequences of cursor and function keys, Ctrl-C and Ctrl-Z.
TEST_P(BadKeysTest, LongLinesAndControlKeys) {
  const Prompt& p = GetParam();
  std::string all_bytes;
  for (int i = 0; i < 10000; ++i) all_bytes += static_cast<char>(32 + i % 224);
  const std::string escapes =
      "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOP\x1bOQ\x1b[15~\x1b[H\x1b[F\x1b[3~\x1b\x03\x1a\x03\x1a";
  const std::string answers[] = {std::string(10000, 'A'), all_bytes, escapes,
                                 std::string(300, '\x08') + "A", std::string(500, ',')};
  for (const std::string& answer : answers) {
    const Outcome outcome = program_.Run(std::string(p.before) + answer + "\r" + p.after);
    ExpectDesignedEnd(outcome, "an answer of " + std::to_string(answer.size()) + " bytes");
    // No screen row holds more than the screen's 80 columns.
    std::size_t start = 0;
    while (start < outcome.last_screen.size()) {
      const std::size_t end = outcome.last_screen.find('\n', start);
      EXPECT_LE(end - start, 80u);
      start = end + 1;
    }
  }
}

std::string PromptName(const testing::TestParamInfo<Prompt>& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(AtEveryPrompt, BadKeysTest, testing::ValuesIn(kPrompts), PromptName);

}  // namespace
