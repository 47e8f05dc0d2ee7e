#include "database/record_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/test_data_dir.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace database {
namespace {

using Fields = std::vector<std::string>;
using namespace std::string_literals;

using DataDir = TestDataDir;

Fields FieldsOf(const Record& r) {
  return {r.surname, r.next_name, r.least_name, r.countries, r.sources};
}

// Reads records while the file is not at its end, as every scan does; *failure gets the number
// of a Failure that stopped the reading, or 0.
std::vector<Fields> ReadAll(const std::string& bytes, int* failure) {
  DataDir dir;
  dir.Write("DATA", bytes);
  DataChannel channel;
  channel.Open(dir.files(), "T:DATA");
  std::vector<Fields> records;
  *failure = 0;
  try {
    Record record;
    while (!channel.AtEnd()) {
      channel.Read(&record);
      records.push_back(FieldsOf(record));
    }
  } catch (const platform::Failure& f) {
    *failure = f.code;
  }
  return records;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<Fields> records;
  int failure = 0;  // the failure after the records, or 0 for a clean end
};

const ReadCase kReadCases[] = {
    {"crlf line", "A,B,C,D,E\r\n", {{"A", "B", "C", "D", "E"}}},
    {"cr alone ends a field", "A\rB\rC\rD\rE\r", {{"A", "B", "C", "D", "E"}}},
    {"crlf ends each field", "A\r\nB\r\nC\r\nD\r\nE\r\n", {{"A", "B", "C", "D", "E"}}},
    {"records need not keep to lines", "A,B,C,D,E,F,G,H,I,J\r\n",
     {{"A", "B", "C", "D", "E"}, {"F", "G", "H", "I", "J"}}},
    {"lone lf inside a field is dropped", "A\nB,C,D,E,F\r", {{"AB", "C", "D", "E", "F"}}},
    {"lf drops a cr right after it", "A\n\rB,C,D,E,F\r", {{"AB", "C", "D", "E", "F"}}},
    {"lf cr at a field start", "A,\n\rB,C,D,E\r", {{"A", "B", "C", "D", "E"}}},
    {"byte 0 is dropped", "A\0B,C,D,E,\0F\r"s, {{"AB", "C", "D", "E", "F"}}},
    {"blanks around unquoted fields", "  SMITH  ,  JOHN ,  , ,\r\n",
     {{"SMITH", "JOHN", "", "", ""}}},
    {"tabs skipped at the start, kept at the end", "\tA\t,\t B \t,C,D,E\r\n",
     {{"A\t", "B \t", "C", "D", "E"}}},
    {"inner blanks stay", "VAN  DER,B,C,D,E\r\n", {{"VAN  DER", "B", "C", "D", "E"}}},
    {"lf at a field start is skipped", "\nA,\nB,C,D,E\r\n", {{"A", "B", "C", "D", "E"}}},
    {"empty fields from commas and line ends", ",,\r\n,\r\n", {{"", "", "", "", ""}}},
    {"quotes keep commas and blanks", "\" A,B \" ,,,,\r", {{" A,B ", "", "", "", ""}}},
    {"quotes keep line ends and bytes 0",
     "\"X\r\nY\n\0\",B,C,D,E\r\n"s, {{"X\r\nY\n\0"s, "B", "C", "D", "E"}}},
    {"blanks after the closing quote, then a line end", "\"A\"   \r\nB,C,D,E\r\n",
     {{"A", "B", "C", "D", "E"}}},
    {"text after the closing quote is dropped", "\"A\" x\ty,B,C,D,E\r\n",
     {{"A", "B", "C", "D", "E"}}},
    {"empty quotes", "\"\",B,C,D,E\r\n", {{"", "B", "C", "D", "E"}}},
    {"a quote inside an unquoted field is kept", "O\"BRIEN,B,C,D,E\r\n",
     {{"O\"BRIEN", "B", "C", "D", "E"}}},
    {"blanks after the continuation mark", "A,B,C,D,AB(1)*   \r\nA,B,C,D,CD(2)\r\n",
     {{"A", "B", "C", "D", "AB(1)*"}, {"A", "B", "C", "D", "CD(2)"}}},
    {"lf-only file is one long line", "A,B,C,D,E,\nF,G,H,I,J\n",
     {{"A", "B", "C", "D", "E"}, {"F", "G", "H", "I", "J"}}},
    {"lf-only lines join fields", "A,B,C,D,E\nF,G,H,I,J\n", {{"A", "B", "C", "D", "EF"}}, 62},
    {"code page 437 bytes pass", "\x8E\x99,\xE1,C,D,E\r\n", {{"\x8E\x99", "\xE1", "C", "D", "E"}}},
    {"empty file", "", {}},
    {"byte 26 alone", "\x1A", {}},
    {"byte 26 after the last line end", "A,B,C,D,E\r\n\x1A" "F,G,H,I,J\r\n",
     {{"A", "B", "C", "D", "E"}}},
    {"byte 26 ends the last field", "A,B,C,D,E\x1A,F", {{"A", "B", "C", "D", "E"}}},
    {"last field ends at the physical end", "A,B,C,D,E", {{"A", "B", "C", "D", "E"}}},
    {"last field blanks at the physical end", "A,B,C,D,E  ", {{"A", "B", "C", "D", "E"}}},
    {"unclosed quote runs to the end", "A,B,C,D,\"E, F", {{"A", "B", "C", "D", "E, F"}}},
    {"file ends inside a record", "A,B,C\r\n", {}, 62},
    {"file ends after a record's last comma", "A,B,C,D,", {}, 62},
    {"file ends after blanks where a field begins", "A,B,C,D,   ", {}, 62},
    {"byte 26 inside a record", "A,B,\x1A" "C,D,E\r\n", {}, 62},
    {"empty line after the last record", "A,B,C,D,E\r\n\r\n", {{"A", "B", "C", "D", "E"}}, 62},
    {"trailing comma starts a record", "A,B,C,D,E,\r\n", {{"A", "B", "C", "D", "E"}}, 62},
    {"second record cut short", "A,B,C,D,E\r\nF,G\r\n", {{"A", "B", "C", "D", "E"}}, 62},
};

TEST(RecordReaderTest, FieldSyntaxAndEndOfFile) {
  for (const ReadCase& c : kReadCases) {
    int failure = -1;
    EXPECT_EQ(c.records, ReadAll(c.bytes, &failure)) << c.name;
    EXPECT_EQ(c.failure, failure) << c.name;
  }
}

TEST(RecordReaderTest, FileEndingInsideARecordGivesInputPastEnd) {
  DataDir dir;
  dir.Write("DATA", "SMITH,JOHN,,IT7582,AB(1)*\r\n");
  DataChannel channel;
  channel.Open(dir.files(), "T:DATA");
  Record record;
  channel.Read(&record);
  EXPECT_TRUE(record.Continues());
  EXPECT_TRUE(channel.AtEnd());
  try {
    channel.Read(&record);  // the continuation record is missing
    FAIL() << "no failure";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(62, f.code);
    EXPECT_STREQ("Input past end of file", f.what());
  }
}

TEST(RecordReaderTest, FieldsOfAnyLengthCrossTheBuffer) {
  // Line ends and quotes falling on either side of a 2048-byte buffer boundary, and a 1 MB field.
  for (std::size_t length : {2045u, 2046u, 2047u, 2048u, 2049u, 4095u, 1u << 20}) {
    const std::string big(length, 'X');
    const std::string bytes = big + "\r\n\"" + big + "\"\r\nC\r\nD\r\nE\r\n";
    int failure = -1;
    const std::vector<Fields> records = ReadAll(bytes, &failure);
    ASSERT_EQ(1u, records.size()) << length;
    EXPECT_EQ((Fields{big, big, "C", "D", "E"}), records[0]) << length;
    EXPECT_EQ(0, failure) << length;
  }
}

TEST(RecordReaderTest, ContinuesOnAFinalStar) {
  const std::pair<const char*, bool> kCases[] = {
      {"", false}, {"*", true}, {"AB(1)*", true}, {"AB(1)", false}, {"*AB(1)", false}};
  for (const auto& [sources, continues] : kCases) {
    Record record;
    record.sources = sources;
    EXPECT_EQ(continues, record.Continues()) << sources;
  }
}

TEST(RecordReaderTest, MissingFileFailsAsADataFileOpening) {
  DataDir dir;
  dir.Write("AAA", "A,B,C,D,E\r\n");
  DataChannel channel;
  channel.Open(dir.files(), "T:AAA");
  EXPECT_TRUE(channel.is_open());
  try {
    channel.Open(dir.files(), "T:KOO");
    FAIL() << "no failure";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(53, f.code);
    EXPECT_EQ(platform::Operation::kDataFileOpen, f.operation);
  }
  EXPECT_FALSE(channel.is_open());  // the open closed the previous file first
  EXPECT_TRUE(channel.AtEnd());
  channel.Close();  // closing a closed channel does nothing
  Record record;
  EXPECT_THROW(channel.Read(&record), platform::Failure);
}

TEST(RecordReaderTest, OpenReadsFromTheStartAgain) {
  DataDir dir;
  dir.Write("AAA", "A,B,C,D,E\r\nF,G,H,I,J\r\n");
  DataChannel channel;
  Record record;
  channel.Open(dir.files(), "T:AAA");
  channel.Read(&record);
  channel.Open(dir.files(), "T:aaa");  // names resolve without regard to case
  channel.Read(&record);
  EXPECT_EQ("A", record.surname);
}

}  // namespace
}  // namespace database
