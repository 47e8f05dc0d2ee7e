// The scans pass over records that cannot matter without splitting them. Over random and
// hostile data files each scan must give exactly what it gives when every record is read whole
// (reads of one byte, which leave nothing to peek at): the same printed lines, the same screens
// at every wait, the same failure.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "searches/test_commands.h"
#include "searches/test_search_fixture.h"

namespace searches {
namespace {

using namespace std::string_literals;

// Records made of pieces rich in what the scans look for (the codes FR, IT and AB, the spelling
// S-613, continuation marks), laid out in every way the record format allows: quoted fields,
// lone line feeds, bytes 0, blanks before the line end. A misaligning file also has fields over
// two lines and stray commas, so that its records no longer keep to lines and it mostly ends
// inside a record.
std::string RandomFile(std::mt19937& random, bool misaligning) {
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  // Surnames of the code 613 and of others, with blanks and tabs about them, and long enough
  // to run over 64 bytes.
  const std::vector<std::string> surnames = {"SCARBET", "SKARBIT", "SMITH", "FRANK", "ABBOT",
                                             "SAB", "S", "", " SCARBET ", "\tSURBET",
                                             "SARBET" + std::string(70, 'A'),
                                             "SAR" + std::string(70, 'H') + "BET",
                                             " \tSHRPT", "SCARBET\t"};
  const std::vector<std::string> names = {"JOHN", "AB", "FR", "", "  IT ", "MARIE"};
  const std::vector<std::string> groups = {"FR8080", "IT7582", "AB6070", "FR4599", "FRA", "DE3035"};
  const std::vector<std::string> citations = {"AB(1)", "AB2/3/81()", "CD(3)", "XAB(9)",
                                              "FR(2)", "AB(12-15 20)", "ABC(4)"};
  const std::vector<std::string> odd = misaligning
                                          ? std::vector<std::string>{"\"", "\n", "\0"s, "\r\n",
                                                                     "\t", " ", ","}
                                          : std::vector<std::string>{"\"", "\n", "\0"s, "\t", " "};
  std::string file;
  std::string surname;
  const int records = static_cast<int>(random() % 30);
  for (int r = 0; r < records; ++r) {
    // As in the database, a surname often stands on several records in a row.
    if (r == 0 || random() % 2 == 0) surname = pick(surnames);
    std::vector<std::string> fields = {surname, pick(names), pick(names), "", ""};
    for (int g = static_cast<int>(random() % 3); g > 0; --g) fields[3] += pick(groups);
    for (int c = static_cast<int>(random() % 3); c > 0; --c) fields[4] += pick(citations);
    if (random() % 4 == 0) fields[4] += "*";
    if (random() % 8 == 0) fields[4] += "  ";
    std::string line;
    for (int f = 0; f < 5; ++f) {
      std::string field = fields[f];
      if (random() % 20 == 0) field = "\"" + field + ",X\"";
      if (random() % 20 == 0 && !field.empty()) {
        field.insert(random() % field.size(), pick(odd));
      }
      line += field;
      if (f < 4) line += misaligning && random() % 25 == 0 ? "\r\n" : ",";
    }
    const int end = static_cast<int>(random() % 20);
    line += end == 0 ? "\r" : end == 1 ? "\n" : "\r\n";
    file += line;
  }
  if (random() % 3 != 0) file += "\x1a";
  return file;
}

// What a scan showed and printed, and how it ended.
struct Outcome {
  std::string printed;
  std::vector<std::vector<std::string>> waits;
  std::string end;
  bool operator==(const Outcome&) const = default;
};

enum class Scan { kCountry, kSource, kPhonetic };

Outcome RunScan(Scan scan, const std::vector<std::string>& files, std::size_t block) {
  SearchFixture f;
  f.WriteRecords({});
  // The random files take the places of a few files of every scan's range.
  const char* const codes[] = {"RUT", "SCA", "SMI", "SUP", "FRA", "ABB"};
  for (std::size_t i = 0; i < files.size(); ++i) f.dir.Write(f.FileOf(codes[i % 6]), files[i]);
  f.parts.data.channel().SetBlockSize(block);
  f.parts.output.switches().printer = true;  // no " more " prompt but the phonetic search's
  Outcome outcome;
  try {
    switch (scan) {
      case Scan::kCountry: {
        f.terminal.Type("France\r\rItaly\r75\r80\r\r");
        f.terminal.Type(std::string(50, ' '));
        CountryCommand command;
        RunCountryCommand(f.parts, &command);
        break;
      }
      case Scan::kSource:
        f.terminal.Type(f.parts.tables.SourceTitle(1) + "\ry\r\r");
        f.terminal.Type(std::string(50, ' '));
        RunSourceCommand(f.parts);
        break;
      case Scan::kPhonetic:
        f.terminal.Type("SKARBET\r" + std::string(50, ' '));
        RunPhoneticCommand(f.parts);
        break;
    }
    outcome.end = "returned";
  } catch (const platform::Failure& failure) {
    outcome.end = "failure " + std::to_string(failure.code);
  } catch (const platform::EndOfInput&) {
    outcome.end = "end of input";
  }
  outcome.printed = f.printer.all();
  outcome.waits = f.terminal.waits();
  return outcome;
}

TEST(PassingOverTest, EveryScanGivesWhatReadingEveryRecordGives) {
  std::mt19937 random(2024);
  int printed = 0;
  for (int round = 0; round < 30; ++round) {
    std::vector<std::string> files;
    // One file in six, and now and then one of the phonetic search's, misaligned.
    const int misaligned = round % 4 == 0 ? static_cast<int>(random() % 4) : 5;
    for (int i = 0; i < 6; ++i) files.push_back(RandomFile(random, i == misaligned));
    for (Scan scan : {Scan::kCountry, Scan::kSource, Scan::kPhonetic}) {
      const Outcome whole = RunScan(scan, files, 1);
      const Outcome passed = RunScan(scan, files, platform::SequentialFile::kBufferSize);
      EXPECT_EQ(whole.end, passed.end) << "round " << round << " scan " << int(scan);
      EXPECT_EQ(whole.printed, passed.printed) << "round " << round << " scan " << int(scan);
      EXPECT_TRUE(whole.waits == passed.waits) << "round " << round << " scan " << int(scan);
      if (whole.printed.size() > 200) ++printed;
    }
  }
  EXPECT_GT(printed, 15);  // the scans did find things
}

}  // namespace
}  // namespace searches
