#include "database/record_reader.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/line_scan.h"
#include "database/test_data_dir.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace database {
namespace {

using Fields = std::vector<std::string>;
using namespace std::string_literals;

using DataDir = TestDataDir;

// The order is that of LineRecord::field(0) to field(4), so a record that was read and one that
// was peeked compare equal element by element.
Fields FieldsOf(const Record& r) {
  return {r.surname, r.next_name, r.least_name, r.countries, r.sources};
}

constexpr std::size_t kBlock = platform::SequentialFile::kBufferSize;
// Reads of the full size, and of a few bytes each, which put the boundaries between reads
// inside fields, line ends and quotes.
constexpr std::size_t kBlockSizes[] = {kBlock, 1, 2, 3, 7};

// Reads records while the file is not at its end, as every scan does, block bytes a read. With
// peeking, every record that can be is taken as a peeked line (its views, then Skip; or every
// other one with Take), the rest through Read; *peeked counts the lines taken so, *pairs_seen those that reported a pair.
// *failure gets the number of a Failure that stopped the reading, or 0.
std::vector<Fields> ReadRecords(const std::string& bytes, const BytePairs* peeking,
                                std::size_t block, int* failure, int* peeked, int* pairs_seen) {
  DataDir dir;
  dir.Write("DATA", bytes);
  DataChannel channel;
  channel.SetBlockSize(block);
  channel.Open(dir.files(), "T:DATA");
  std::vector<Fields> records;
  *failure = *peeked = *pairs_seen = 0;
  try {
    Record record;
    LineRecord line;
    while (!channel.AtEnd()) {
      if (peeking != nullptr && channel.PeekLine(*peeking, &line)) {
        Fields fields;
        for (int i = 0; i < LineRecord::kFields; ++i) fields.emplace_back(line.field(i));
        EXPECT_EQ(!fields[4].empty() && fields[4].back() == '*', line.Continues()) << bytes;
        ++*peeked;
        if (line.pair()) ++*pairs_seen;
        if (*peeked % 2 == 0) {
          // Every other peeked line is taken whole into the record storage instead.
          channel.Take(line, &record);
          EXPECT_EQ(fields, FieldsOf(record)) << bytes;
          records.push_back(FieldsOf(record));
        } else {
          records.push_back(fields);
          channel.Skip(line);
        }
      } else {
        channel.Read(&record);
        records.push_back(FieldsOf(record));
      }
    }
  } catch (const platform::Failure& f) {
    *failure = f.code;
  }
  return records;
}

// The plain way of reading: the null pairs keep ReadRecords from peeking, which makes this the
// yardstick for the peeking tests.
std::vector<Fields> ReadAll(const std::string& bytes, int* failure, std::size_t block = kBlock) {
  int peeked = 0, pairs_seen = 0;
  return ReadRecords(bytes, nullptr, block, failure, &peeked, &pairs_seen);
}

std::vector<Fields> ReadAllPeeking(const std::string& bytes, const BytePairs& pairs,
                                   int* failure, int* peeked, int* pairs_seen,
                                   std::size_t block = kBlock) {
  return ReadRecords(bytes, &pairs, block, failure, peeked, pairs_seen);
}

// One file's bytes and what reading it must give. Cases with a byte 0 need the s suffix on the
// literal, since a plain literal would end at that byte when made into a string.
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
    {"runs of byte 0 of any length are dropped",
     "A" + std::string(40, '\0') + "B" + std::string(17, '\0') + ",C,D,E," +
         std::string(15, '\0') + "F" + std::string(16, '\0') + "\r",
     {{"AB", "C", "D", "E", "F"}}},
    {"a field of byte 0 alone is empty", std::string(100, '\0') + ",B,C,D,E\r",
     {{"", "B", "C", "D", "E"}}},
    {"byte 0 up to the physical end", "A,B,C,D,E" + std::string(33, '\0'),
     {{"A", "B", "C", "D", "E"}}},
    {"byte 0 where the next record begins", "A,B,C,D,E\r\n" + std::string(70, '\0'),
     {{"A", "B", "C", "D", "E"}}, 62},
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
  // Records that do not lie whole in the bytes read ahead go through ReadField instead of the
  // one-pass ReadPlainRecord, so the varied sizes hold both paths to the same results.
  for (std::size_t block : kBlockSizes) {
    for (const ReadCase& c : kReadCases) {
      int failure = -1;
      EXPECT_EQ(c.records, ReadAll(c.bytes, &failure, block)) << c.name << " block " << block;
      EXPECT_EQ(c.failure, failure) << c.name << " block " << block;
    }
  }
}

TEST(RecordReaderTest, PeekedLinesReadAsReadReadsThem) {
  BytePairs none;
  for (std::size_t block : kBlockSizes) {
    for (const ReadCase& c : kReadCases) {
      int failure = -1, peeked = 0, pairs_seen = 0;
      EXPECT_EQ(c.records, ReadAllPeeking(c.bytes, none, &failure, &peeked, &pairs_seen, block))
          << c.name << " block " << block;
      EXPECT_EQ(c.failure, failure) << c.name << " block " << block;
    }
  }
}

TEST(RecordReaderTest, WhichLinesArePeeked) {
  BytePairs pairs;
  ASSERT_TRUE(pairs.Add('F', 'R'));
  struct Case {
    const char* name;
    std::string bytes;
    int peeked;  // of the records, how many the peek decides
    int pairs_seen;
  };
  const Case cases[] = {
      {"plain crlf line", "A,B,C,D,E\r\n", 1, 0},
      {"blanks and tabs around fields", " A , \tB,C ,D,E  \r\n", 1, 0},
      {"cr without lf", "A,B,C,D,E\rF,G,H,I,J\r\n", 2, 0},
      {"the pair in the countries", "A,B,C,FR8080,E\r\n", 1, 1},
      {"the pair in a name", "FRANK,B,C,IT7582,E\r\n", 1, 1},
      {"the pair across a comma is no pair", "A,B,F,R,E\r\n", 1, 0},
      {"the pair's halves apart", "F,B,C,D,R\r\n", 1, 0},
      {"a quote", "\"A\",B,C,D,E\r\n", 0, 0},
      {"byte 0", "A\0,B,C,D,E\r\n"s, 0, 0},
      {"a lone line feed", "A\n,B,C,D,E\r\n", 0, 0},
      {"three commas", "A,B,C,D\r\nE\r\n", 0, 0},
      {"five commas", "A,B,C,D,E,F,G,H,I\r\nJ\r\n", 0, 0},
      {"no line end before the physical end", "A,B,C,D,E", 0, 0},
      {"the end mark inside the line", "A,B,C,D,E\x1A\r\n", 0, 0},
      {"a long line", std::string(100, 'A') + ",B,C,D," + std::string(200, 'E') + "FR\r\n", 1, 1},
  };
  for (const Case& c : cases) {
    int failure = -1, peeked = 0, pairs_seen = 0;
    int plain_failure = -1;
    EXPECT_EQ(ReadAll(c.bytes, &plain_failure),
              ReadAllPeeking(c.bytes, pairs, &failure, &peeked, &pairs_seen))
        << c.name;
    EXPECT_EQ(plain_failure, failure) << c.name;
    EXPECT_EQ(c.peeked, peeked) << c.name;
    EXPECT_EQ(c.pairs_seen, pairs_seen) << c.name;
  }
}

// Random files of short lines, now and then with a byte that matters put in: every record reads
// the same peeked or not, and the file fails at the same record.
TEST(RecordReaderTest, PeekingMatchesReadingOnRandomFiles) {
  const std::string alphabet = "FRFRAB ,,,,\r\n\r\n\t\"*\x1A"s + '\0';
  std::mt19937 random(13);
  BytePairs pairs;
  ASSERT_TRUE(pairs.Add('F', 'R'));
  ASSERT_TRUE(pairs.Add('A', 'B'));
  int peeked_total = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const int lines = 1 + static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      // Mostly well-formed lines, with a random byte put in here and there.
      std::string line;
      for (int f = 0; f < 5; ++f) {
        if (f > 0) line += ',';
        const int length = static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k) line += "FRAB XY*"[random() % 8];
      }
      if (random() % 4 == 0) line[random() % line.size()] = alphabet[random() % alphabet.size()];
      bytes += line + (random() % 8 == 0 ? "\r" : "\r\n");
    }
    int plain_failure = -1;
    const std::vector<Fields> expected = ReadAll(bytes, &plain_failure);
    for (std::size_t block : {kBlock, std::size_t{1} + random() % 64}) {
      int failure = -1, peeked = 0, pairs_seen = 0;
      EXPECT_EQ(expected, ReadAllPeeking(bytes, pairs, &failure, &peeked, &pairs_seen, block))
          << bytes << " block " << block;
      EXPECT_EQ(plain_failure, failure) << bytes << " block " << block;
      if (block == kBlock) peeked_total += peeked;
    }
  }
  EXPECT_GT(peeked_total, 1000);  // the peek did decide most lines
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
    EXPECT_EQ("T:DATA in " + dir.path(), f.where) << "the file is named";
  }
}

TEST(RecordReaderTest, FieldsOfAnyLengthCrossTheBuffer) {
  // Line ends and quotes falling on either side of a boundary between two blocks read (of 2048
  // bytes, a small buffer's size, and of the channel's block), and a 1 MB field.
  for (std::size_t length : {std::size_t{2045}, std::size_t{2046}, std::size_t{2047},
                             std::size_t{2048}, std::size_t{2049}, std::size_t{4095}, kBlock - 3,
                             kBlock - 2, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock - 1,
                             std::size_t{1} << 20}) {
    const std::string big(length, 'X');
    // With length kBlock - 1 the carriage return is the last byte of the first block and its line
    // feed the first of the second. With kBlock - 2 the opening quote starts the second block, and
    // with kBlock - 3 it ends the first.
    const std::string bytes = big + "\r\n\"" + big + "\"\r\nC\r\nD\r\nE\r\n";
    int failure = -1;
    const std::vector<Fields> records = ReadAll(bytes, &failure);
    // An assertion that stops the test, since records[0] below must exist.
    ASSERT_EQ(1u, records.size()) << length;
    EXPECT_EQ((Fields{big, big, "C", "D", "E"}), records[0]) << length;
    EXPECT_EQ(0, failure) << length;
  }
}

// The check the channel makes before each read from the disk, counting, and throwing at a given
// count.
struct CountingCheck {
  int calls = 0;
  int throw_at = 0;  // 0: never
  static void Before(void* self) {
    CountingCheck& check = *static_cast<CountingCheck*>(self);
    if (++check.calls == check.throw_at) throw platform::Interrupted{2};
  }
};

TEST(RecordReaderTest, TheReadCheckRunsInsideFieldsOfAnyLength) {
  // A field of letters, an unquoted field of byte 0 (dropped), a quoted field, blanks before a
  // field, and text after a closing quote: each 1 MB, read 4096 bytes at a time.
  constexpr std::size_t kLong = std::size_t{1} << 20;
  constexpr std::size_t kRead = 4096;
  const std::string letters(kLong, 'X');
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"letters", letters + ",B,C,D,E\r\n"},
      {"byte 0", std::string(kLong, '\0') + ",B,C,D,E\r\n"},
      {"quoted", "\"" + letters + "\",B,C,D,E\r\n"},
      {"blanks before a field", std::string(kLong, ' ') + "A,B,C,D,E\r\n"},
      {"after a closing quote", "\"A\"" + letters + ",B,C,D,E\r\n"},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    dir.Write("DATA", c.bytes);
    DataChannel channel;
    channel.SetBlockSize(kRead);
    CountingCheck check;
    channel.SetReadCheck({CountingCheck::Before, &check});  // before the open: kept for it
    channel.Open(dir.files(), "T:DATA");
    Record record;
    channel.Read(&record);
    EXPECT_EQ("E", record.sources) << c.name;
    EXPECT_GE(check.calls, static_cast<int>(kLong / kRead)) << c.name;

    // A check that throws ends the read inside the field.
    check = CountingCheck{0, 10};
    channel.Open(dir.files(), "T:DATA");
    EXPECT_THROW(channel.Read(&record), platform::Interrupted) << c.name;
    EXPECT_EQ(10, check.calls) << c.name;
  }
}

TEST(RecordReaderTest, TheReadCheckSetOnAnOpenFileHoldsAtOnce) {
  DataDir dir;
  dir.Write("DATA", std::string(100000, 'X') + ",B,C,D,E\r\n");
  DataChannel channel;
  channel.SetBlockSize(1000);
  channel.Open(dir.files(), "T:DATA");
  CountingCheck check{0, 5};
  channel.SetReadCheck({CountingCheck::Before, &check});
  Record record;
  EXPECT_THROW(channel.Read(&record), platform::Interrupted);
  channel.SetReadCheck({});  // no check any more
  channel.Open(dir.files(), "T:DATA");
  channel.Read(&record);
  EXPECT_EQ(5, check.calls);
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
    // Opened over a channel still in use: Open closes the old file before it tries the new one, so
    // the failure leaves no file behind.
    channel.Open(dir.files(), "T:KOO");
    FAIL() << "no failure";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(53, f.code);
    // The tag is set by Open, which catches the failure by reference, changes it and throws the
    // same object on.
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
  // Had the second Open kept the old position, this would be "F", the surname of the second
  // record.
  EXPECT_EQ("A", record.surname);
}

}  // namespace
}  // namespace database
