// Names found whatever the case of their accented letters: a letter that code page 437 holds
// small and capital (ü 0x81 and Ü 0x9A, é 0x82 and É 0x90, ö 0x94 and Ö 0x99, ...) matches in
// either case, typed or stored. The data files are sorted by byte value, so the spellings of one
// name lie apart, with other names between them (à 0x85 between ü and Ü).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles/fault_plan.h"
#include "searches/leading_letters.h"
#include "searches/name_search.h"
#include "searches/phonetic_search.h"
#include "searches/source_extraction.h"
#include "searches/test_search_fixture.h"

namespace searches {
namespace {

using namespace std::string_literals;

// In byte order, as the data files hold them: MULLER in MUO, the others from MZAK in MZA, the
// last two in ZEH.
const std::vector<std::string> kRecords = {
    "MULLER,EVA,,,",       "MZAK,OTTO,,,",        "M\x81LLER,ANNA,,,",
    "M\x81LLER,\x82MILE,,,", "M\x85LLER,BEN,,,",     "M\x9aLLER,CARL,,,",
    "M\x9aLLERS,DORA,,,",   "\x94ZT\x81RK,ALI,,,",  "\x99ZT\x9aRK,AYSE,,,",
};

enum class Search { kNames, kLeadingLetters, kPhonetic };

struct CaseCase {
  const char* name;
  Search search;
  std::vector<RequestedName> names;  // in sorted order; the phonetic search's spelling first
  std::vector<std::string> found;    // surname and next name of each entry found
  int opens = 1;                     // data file opens allowed
};

const CaseCase kCases[] = {
    {"a small letter typed finds both spellings, not the name between them",
     Search::kNames, {{"M\x81LLER", "", ""}},
     {"M\x81LLER,ANNA", "M\x81LLER,\x82MILE", "M\x9aLLER,CARL"}},
    {"so does the capital", Search::kNames, {{"M\x9aLLER", "", ""}},
     {"M\x81LLER,ANNA", "M\x81LLER,\x82MILE", "M\x9aLLER,CARL"}},
    {"a next name in the other case, whole or as an initial", Search::kNames,
     {{"M\x9aLLER", "\x90MILE", ""}, {"M\x9aLLER", "\x90", ""}},
     {"M\x81LLER,\x82MILE", "M\x81LLER,\x82MILE"},
     2},
    {"a prefix name", Search::kNames, {{"M\x9aLL\0"s, "", ""}},
     {"M\x81LLER,ANNA", "M\x81LLER,\x82MILE", "M\x9aLLER,CARL", "M\x9aLLERS,DORA"}},
    {"the second spelling of a name after the first reads the file again", Search::kNames,
     {{"M\x81LLER", "", ""}, {"M\x9aLLER", "", ""}},
     {"M\x81LLER,ANNA", "M\x81LLER,\x82MILE", "M\x9aLLER,CARL", "M\x81LLER,ANNA",
      "M\x81LLER,\x82MILE", "M\x9aLLER,CARL"},
     2},
    {"a name after the last spelling of the one before resumes", Search::kNames,
     {{"MZAK", "", ""}, {"M\x81LLER", "", ""}},
     {"MZAK,OTTO", "M\x81LLER,ANNA", "M\x81LLER,\x82MILE", "M\x9aLLER,CARL"}},
    {"ASCII letters are no spelling of an accented one", Search::kNames,
     {{"MULLER", "", ""}}, {"MULLER,EVA"}},
    {"leading letters", Search::kLeadingLetters, {{"M\x81L", "", ""}},
     {"M\x81LLER,ANNA", "M\x81LLER,\x82MILE", "M\x9aLLER,CARL", "M\x9aLLERS,DORA"}},
    {"leading letters of the next name", Search::kLeadingLetters, {{"M\x9aLL", "\x90M", ""}},
     {"M\x81LLER,\x82MILE"}},
    {"the first letter of a phonetic spelling", Search::kPhonetic, {{"\x99ZTURK", "", ""}},
     {"\x94ZT\x81RK,ALI", "\x99ZT\x9aRK,AYSE"}},
    {"the first letter of a phonetic spelling, small", Search::kPhonetic, {{"\x94ZTURK", "", ""}},
     {"\x94ZT\x81RK,ALI", "\x99ZT\x9aRK,AYSE"}},
};

TEST(LetterCaseTest, EachSearchFindsEverySpelling) {
  for (const CaseCase& c : kCases) {
    SearchFixture f;
    f.WriteRecords(kRecords);
    f.dir.files().faults().rules.push_back(
        {doubles::FaultPlan::Op::kOpen, "", 70, c.opens, 0});
    for (std::size_t i = 0; i < c.names.size(); ++i) f.names.slots[i + 1] = c.names[i];
    f.names.count = static_cast<int>(c.names.size());
    f.terminal.Type("x");  // the key finish search waits for
    SCOPED_TRACE(c.name);
    std::vector<FoundEntry> found;
    const auto search = [&] {
      switch (c.search) {
        case Search::kNames:
          RunNameSearch(f.parts, f.names, SearchKind::kByNames, &found);
          break;
        case Search::kLeadingLetters:
          RunLeadingLettersSearch(f.parts, f.names, &found);
          break;
        case Search::kPhonetic:
          RunPhoneticSearch(f.parts, {c.names[0].surname}, &found);
          break;
      }
    };
    ASSERT_NO_THROW(search());
    std::vector<std::string> values;
    for (const FoundEntry& entry : found) {
      values.push_back(entry.records.at(0).surname + "," + entry.records.at(0).next_name);
    }
    EXPECT_EQ(c.found, values) << c.name;
  }
}

TEST(LetterCaseTest, SourceTitlesBeginWithTheLettersInEitherCase) {
  struct Case {
    const char* title;
    const char* letters;  // as typed letters are held: a to z in capitals
    bool begins;
  };
  const Case kTitleCases[] = {
      {"\x90tudes celtiques", "\x82TU", true},  {"\x82tudes celtiques", "\x90TUDES C", true},
      {"Etudes celtiques", "\x90TU", false},    {"\x8atudes", "\x90TU", false},  // è is no é
      {"Bulletin", "BULL", true},               {"Bulletin", "BULLETINS", false},
      {"Bulletin", "", true},
  };
  for (const Case& c : kTitleCases) {
    EXPECT_EQ(c.begins, TitleBegins(c.title, c.letters)) << c.title << " " << c.letters;
  }
}

}  // namespace
}  // namespace searches
