// The name and leading-letters searches find their place in a large data file by bisection; what
// they show and print must be what reading the file from its start gives, on every file in
// order, and on files a probe cannot tell apart (where they read from the start).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/sequential_file.h"
#include "searches/leading_letters.h"
#include "searches/name_search.h"
#include "searches/test_search_fixture.h"

namespace searches {
namespace {

using namespace std::string_literals;

// Small blocks: every file below of more than four of them is bisected. The full size reads
// each of them from its start.
constexpr std::size_t kSmallBlock = 128;
constexpr std::size_t kWholeBlock = platform::SequentialFile::kBufferSize;

// The records of one data file (SKM: SKM up to SMO), in surname order: SMI0000 upwards, three
// entries a surname with next names A, B and C; every seventh entry goes on in a continuation
// record. The spellings of SMI\x81TH (from it to SMI\x9aTH) and one name between them end it.
std::vector<std::string> Records(const std::function<void(int, std::string*)>& change) {
  std::vector<std::string> lines;
  for (int i = 0; i < 2400; ++i) {
    char surname[16];
    std::snprintf(surname, sizeof surname, "SMI%04d", i / 3);
    const std::string names = std::string(surname) + "," + "ABC"[i % 3] + ",JON";
    std::string line = names + ",SW4450FR6070,KN(164-65)AB(3)";
    if (i % 7 == 0) {
      lines.push_back(names + ",SW4450,KN(1-2)*");
      line = names + ",,MG(9)";
    }
    if (change) change(i, &line);
    lines.push_back(line);
  }
  for (const char* name : {"SMI\x81TH", "SMI\x85TH", "SMI\x9aTH"}) {
    lines.push_back(std::string(name) + ",ANNA,,DE3040,AB(1)");
  }
  return lines;
}

struct Outcome {
  int results = 0;
  std::string end;
  std::string printed;
  std::vector<std::vector<std::string>> waits;
};

enum class Kind { kNames, kLetters };

Outcome Search(const std::vector<std::string>& records, Kind kind,
               const std::vector<RequestedName>& names, std::size_t block) {
  SearchFixture f;
  f.WriteRecords(records);
  f.parts.data.channel().SetBlockSize(block);
  f.parts.output.switches().printer = true;  // result lines to the recording printer
  for (std::size_t i = 0; i < names.size(); ++i) f.names.slots[i + 1] = names[i];
  f.names.count = static_cast<int>(names.size());
  f.terminal.Type("x");  // the key the end of the search waits for
  Outcome outcome;
  try {
    outcome.results = kind == Kind::kNames ? RunNameSearch(f.parts, f.names)
                                           : RunLeadingLettersSearch(f.parts, f.names);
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

struct NamesCase {
  const char* name;
  Kind kind;
  std::vector<RequestedName> names;  // in sorted order
};

const NamesCase kNamesCases[] = {
    {"one surname in the middle", Kind::kNames, {{"SMI0400", "", ""}}},
    {"an initial and a least name", Kind::kNames, {{"SMI0123", "B", "JON"}}},
    {"a surname with continued entries", Kind::kNames, {{"SMI0007", "", ""}}},
    {"the first and the last surname", Kind::kNames, {{"SMI0000", "", ""}, {"SMI0799", "", ""}}},
    {"names not found, before, between and after", Kind::kNames,
     {{"SKZ", "", ""}, {"SMI0100X", "", ""}, {"SMIZ", "", ""}}},
    {"ascending names in one file resume", Kind::kNames,
     {{"SMI0050", "", ""}, {"SMI0051", "A", ""}, {"SMI0500", "", ""}, {"SMI0790", "C", ""}}},
    {"equal surnames read again", Kind::kNames, {{"SMI0300", "A", ""}, {"SMI0300", "C", ""}}},
    {"a prefix name", Kind::kNames, {{"SMI061\0"s, "", ""}}},
    {"a prefix, then a surname it begins", Kind::kNames,
     {{"SMI061\0"s, "", ""}, {"SMI0615", "", ""}}},
    {"the spellings of an accented name", Kind::kNames, {{"SMI\x81TH", "", ""}}},
    {"leading letters", Kind::kLetters, {{"SMI055", "B", ""}}},
    {"leading letters past the last", Kind::kLetters, {{"SMJ", "", ""}}},
};

struct FileCase {
  const char* name;
  std::function<void(int, std::string*)> change;
};

const FileCase kFileCases[] = {
    {"in order", {}},
    {"quoted fields holding commas",
     [](int i, std::string* l) { if (i % 2) l->replace(l->find(",JON"), 4, ",\"JON, JR\""); }},
    {"lone line feeds (read from the start)",
     [](int i, std::string* l) { if (i % 3 == 0) l->insert(9, "\n"); }},
    {"quoted fields holding line ends (read from the start)",
     [](int i, std::string* l) { if (i % 3 == 0) l->replace(l->find(",JON"), 4, ",\"JO\r\nN\""); }},
    {"the order broken in every probe (read from the start)",
     [](int i, std::string* l) { if (i % 5 == 0) l->replace(0, 3, "SMZ"); }},
};

TEST(NameBisectionTest, EveryScreenAndLineAsReadingFromTheStart) {
  for (const FileCase& file : kFileCases) {
    const std::vector<std::string> records = Records(file.change);
    for (const NamesCase& c : kNamesCases) {
      const Outcome whole = Search(records, c.kind, c.names, kWholeBlock);
      const Outcome bisected = Search(records, c.kind, c.names, kSmallBlock);
      const std::string where = std::string(file.name) + ": " + c.name;
      EXPECT_EQ("returned", whole.end) << where;
      EXPECT_EQ(whole.end, bisected.end) << where;
      EXPECT_EQ(whole.results, bisected.results) << where;
      EXPECT_EQ(whole.printed, bisected.printed) << where;
      EXPECT_TRUE(whole.waits == bisected.waits) << where;
    }
  }
}

// The cases above are no empty comparison: the searches find entries, and the bisected ones
// read a small part of the file (the file is some 700 small blocks; the 60th read fails).
TEST(NameBisectionTest, TheCasesFindEntriesReadingAFewBlocks) {
  const std::vector<std::string> records = Records({});
  const struct {
    std::vector<RequestedName> names;
    int results;
  } kFound[] = {
      {{{"SMI0400", "", ""}}, 3},
      {{{"SMI061\0"s, "", ""}}, 30},
      {{{"SMI\x81TH", "", ""}}, 2},
      {{{"SMI0050", "", ""}, {"SMI0790", "C", ""}}, 4},
  };
  for (const auto& c : kFound) {
    SearchFixture f;
    f.WriteRecords(records);
    f.parts.data.channel().SetBlockSize(kSmallBlock);
    f.parts.output.switches().printer = true;
    f.dir.files().faults().rules.push_back({doubles::FaultPlan::Op::kRead, "", 57, 60, 0});
    for (std::size_t i = 0; i < c.names.size(); ++i) f.names.slots[i + 1] = c.names[i];
    f.names.count = static_cast<int>(c.names.size());
    f.terminal.Type("x");
    EXPECT_EQ(c.results, RunNameSearch(f.parts, f.names)) << c.names[0].surname;
  }
}

}  // namespace
}  // namespace searches
