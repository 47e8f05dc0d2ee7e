#include "database/surname_place.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "database/record_reader.h"
#include "database/test_data_dir.h"

namespace database {
namespace {

// The channel's blocks in these tests: a file of more than four of them is bisected, and each
// probe reads one of them at first.
constexpr std::size_t kBlock = 256;

// The surname of line i of a sorted file: SMI0000 upwards, three lines each.
std::string SurnameAt(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "SMI%04d", i / 3);
  return name;
}

// A sorted file of count lines, each a plain record, with `change` applied to each line i
// (its bytes without the line end) before the CR LF.
std::string SortedFile(int count, const std::function<void(int, std::string*)>& change) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    std::string line = SurnameAt(i) + ",ANNA,B,SW4450,KN(164-65)";
    if (change) change(i, &line);
    bytes += line + "\r\n";
  }
  return bytes;
}

struct PlaceCase {
  const char* name;
  std::string bytes;
  std::string sought;  // the first surname not passed over
  bool moves;
};

std::vector<PlaceCase> PlaceCases() {
  const auto none = std::function<void(int, std::string*)>();
  return {
      {"the middle of a sorted file", SortedFile(3000, none), "SMI0500", true},
      {"near the end", SortedFile(3000, none), "SMI0998", true},
      {"past the last surname", SortedFile(3000, none), "SMJ", true},
      {"before the first surname", SortedFile(3000, none), "SMI", false},
      {"the first surname", SortedFile(3000, none), "SMI0000", false},
      {"a file of four blocks is read on", SortedFile(15, none), "SMI0004", false},
      {"quoted fields that hold commas",
       SortedFile(3000, [](int i, std::string* l) { if (i % 2) l->replace(8, 4, "\"AN, NA\""); }),
       "SMI0500", true},
      {"blanks and tabs around the fields",
       SortedFile(3000, [](int i, std::string* l) { if (i % 2) l->insert(0, " \t"); }),
       "SMI0500", true},
      {"an end mark after the last line", SortedFile(3000, none) + "\x1a", "SMJ", true},
      {"lone line feeds", SortedFile(3000, [](int, std::string* l) { *l += "\n"; }), "SMI0500",
       false},
      {"lone carriage returns",
       SortedFile(3000, [](int i, std::string* l) { if (i % 3 == 0) l->insert(9, "\r"); }),
       "SMI0500", false},
      {"quoted fields that hold a line end",
       SortedFile(3000, [](int i, std::string* l) { if (i % 3 == 0) l->replace(8, 4, "\"A\r\nB\""); }),
       "SMI0500", false},
      {"lines of six fields",
       SortedFile(3000, [](int i, std::string* l) { if (i % 3 == 0) *l += ",X"; }), "SMI0500",
       false},
      {"lines of four fields",
       SortedFile(3000, [](int i, std::string* l) { if (i % 3 == 0) l->erase(l->find(',', 9), 1); }),
       "SMI0500", false},
      {"byte 0 in the lines",
       SortedFile(3000, [](int i, std::string* l) { if (i % 3 == 0) (*l)[9] = '\0'; }), "SMI0500",
       false},
      {"byte 26 in the lines",
       SortedFile(3000, [](int i, std::string* l) { if (i % 3 == 0) (*l)[9] = '\x1a'; }), "SMI0500",
       false},
      {"the order broken in every probe",
       SortedFile(3000, [](int i, std::string* l) { if (i % 3 == 0) l->replace(0, 3, "SMZ"); }),
       "SMI0500", false},
      // The first probe, at the middle, finds SMI0500; the second, at a quarter, SMZ0250.
      {"the order broken between two probes",
       SortedFile(3000, [](int i, std::string* l) { if (i >= 700 && i < 800) l->replace(0, 3, "SMZ"); }),
       "SMI0100", false},
  };
}

TEST(SurnamePlaceTest, LandsBeforeThePlaceOrStaysWhereItCannotTell) {
  for (const PlaceCase& c : PlaceCases()) {
    TestDataDir dir;
    dir.Write("SMI", c.bytes);
    DataChannel channel;
    channel.SetBlockSize(kBlock);
    channel.Open(dir.files(), "T:SMI");
    const auto before = [&](std::string_view surname) {
      return base::CompareBytes(surname, c.sought) < 0;
    };
    const bool moved = MoveTowardsSurname(channel, before);
    EXPECT_EQ(c.moves, moved) << c.name;
    if (!moved) {
      EXPECT_EQ(0u, channel.Position()) << c.name;
      continue;
    }
    // From the landing place: a record that sorts before the place, then no more than a few
    // probes' lines of them, then the place (or the end).
    Record record;
    channel.Read(&record);
    EXPECT_TRUE(before(record.surname)) << c.name << ": landed at " << record.surname;
    int passed = 0;
    while (!channel.AtEnd()) {
      channel.Read(&record);
      if (!before(record.surname)) break;
      ++passed;
    }
    EXPECT_LT(passed, 3 * static_cast<int>(kBlock) / 30) << c.name;
    if (!channel.AtEnd()) {
      EXPECT_EQ(c.sought.substr(0, 7), record.surname) << c.name;
    }
  }
}

TEST(SurnamePlaceTest, GoesOnFromWhereTheChannelStands) {
  TestDataDir dir;
  dir.Write("SMI", SortedFile(3000, {}));
  DataChannel channel;
  channel.SetBlockSize(kBlock);
  channel.Open(dir.files(), "T:SMI");
  const auto before_of = [](std::string sought) {
    return [sought](std::string_view surname) { return base::CompareBytes(surname, sought) < 0; };
  };
  ASSERT_TRUE(MoveTowardsSurname(channel, before_of("SMI0300")));
  Record record;
  do channel.Read(&record); while (record.surname < "SMI0300");
  const uint64_t stop = channel.Position();
  // A surname before where it stands: it stays.
  EXPECT_FALSE(MoveTowardsSurname(channel, before_of("SMI0100")));
  EXPECT_EQ(stop, channel.Position());
  // One further on: forward from there, never back.
  ASSERT_TRUE(MoveTowardsSurname(channel, before_of("SMI0800")));
  EXPECT_GT(channel.Position(), stop);
  do channel.Read(&record); while (record.surname < "SMI0800");
  EXPECT_EQ("SMI0800", record.surname);
}

}  // namespace
}  // namespace database
