// The CSV reader and writer: the corners of RFC 4180 a table of people meets.
#include "quorbix_db/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dbtools {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Drops the row numbers, so that the expected tables can be written as plain lists of fields.
Rows Fields(const std::vector<CsvRow>& rows) {
  Rows out;
  for (const CsvRow& r : rows) out.push_back(r.fields);
  return out;
}

// One text that must parse without faults; name is what a failed check prints.
struct ParseCase {
  const char* name;
  std::string text;
  Rows rows;
};

TEST(CsvTest, ReadsTheCornersOfTheFormat) {
  const ParseCase kCases[] = {
      {"plain rows with CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a lone LF ends a row too", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"a quoted comma", "\"SMITH, JR\",x\r\n", {{"SMITH, JR", "x"}}},
      {"CR LF inside quotes", "\"two\r\nlines\",x\r\n", {{"two\r\nlines", "x"}}},
      {"a doubled quote", "\"say \"\"hi\"\"\",x\r\n", {{"say \"hi\"", "x"}}},
      {"empty fields", ",,\r\n\"\",x,\r\n", {{"", "", ""}, {"", "x", ""}}},
      {"a byte order mark", "\xEF\xBB\xBFsurname,next\r\n", {{"surname", "next"}}},
      {"empty lines are no rows", "a\r\n\r\n\nb\r\n", {{"a"}, {"b"}}},
      {"no line end at the end", "a,b", {{"a", "b"}}},
      {"UTF-8 kept as it is", "M\xC3\x9CLLER,\xE4\xB8\xAD\r\n", {{"M\xC3\x9CLLER", "\xE4\xB8\xAD"}}},
  };
  for (const ParseCase& c : kCases) {
    std::vector<CsvFault> faults;
    // EXPECT lets the remaining cases run after a mismatch, and the name tells which one failed.
    EXPECT_EQ(c.rows, Fields(ParseCsv(c.text, &faults))) << c.name;
    EXPECT_TRUE(faults.empty()) << c.name;
  }
}

// The quoted field of the second row spans two lines, so c stands on the fourth line of the text
// but must be row 3.
TEST(CsvTest, RowNumbersCountRowsNotLines) {
  std::vector<CsvFault> faults;
  const std::vector<CsvRow> rows = ParseCsv("h\r\n\"a\r\nb\"\r\nc\r\n", &faults);
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ(1, rows[0].row);
  EXPECT_EQ(2, rows[1].row);
  EXPECT_EQ(3, rows[2].row);
}

// One faulty text with the place and the exact wording of the single fault it must give.
struct FaultCase {
  std::string text;
  int row;
  int column;
  std::string rule;
};

// The bad field stands in the second row each time, which shows that the header counts as row 1.
// The columns vary from 1 to 3, so a fault placed before or after its field would be noticed.
TEST(CsvTest, FaultsNameRowColumnAndRule) {
  const FaultCase kCases[] = {
      {"h\r\nab\"c,d\r\n", 2, 1, "a quote inside an unquoted field"},
      {"h\r\nx,\"ab\"c\r\n", 2, 2, "text after the closing quote"},
      {"h\r\nx,y,\"open\r\n", 2, 3, "a quote left open at the end of the text"},
      {"h\r\nx,\xC3(\r\n", 2, 2, "not UTF-8 text"},
      {"h\r\nx,\xED\xA0\x80\r\n", 2, 2, "not UTF-8 text"},  // a surrogate
      {"h\r\n\xC0\xAF\r\n", 2, 1, "not UTF-8 text"},          // an overlong "/"
  };
  for (const FaultCase& c : kCases) {
    std::vector<CsvFault> faults;
    ParseCsv(c.text, &faults);
    // ASSERT rather than EXPECT: faults[0] below may be read only when there is a fault.
    ASSERT_EQ(1u, faults.size()) << testing::PrintToString(c.text);
    EXPECT_EQ(c.row, faults[0].row) << testing::PrintToString(c.text);
    EXPECT_EQ(c.column, faults[0].column) << testing::PrintToString(c.text);
    EXPECT_EQ(c.rule, faults[0].rule) << testing::PrintToString(c.text);
  }
}

// Checks the written bytes as well as the way back, since a writer that quoted every field would
// also read back the same. The empty field must come out as nothing between two commas.
TEST(CsvTest, WrittenFieldsReadBackTheSame) {
  const std::vector<std::string> fields = {"plain", "with, comma", "say \"hi\"", "two\r\nlines",
                                           "", " blank at the start", "\xC3\x9C"};
  const std::string line = CsvLine(fields);
  EXPECT_EQ("plain,\"with, comma\",\"say \"\"hi\"\"\",\"two\r\nlines\",,\" blank at the start\","
            "\xC3\x9C\r\n",
            line);
  std::vector<CsvFault> faults;
  // The braces make a table of one row: the line end inside the quoted field must not split it.
  EXPECT_EQ(Rows{fields}, Fields(ParseCsv(line, &faults)));
  EXPECT_TRUE(faults.empty());
}

}  // namespace
}  // namespace dbtools
