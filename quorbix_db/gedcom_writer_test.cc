// The GEDCOM of people as the data files hold them: the lines of a person for each kind of
// field a data file may hold, faulty ones too, long values carried on in CONC lines that join
// back to the value, and the source records after the people.
#include "quorbix_db/gedcom_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "database/tables.h"

namespace dbtools {
namespace {

// Splits at each newline and drops it, so text that ends in a newline gives no empty line after
// it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines GEDCOM gives a person, after the header, without the sources and the trailer.
std::vector<std::string> PersonLines(const GedcomPerson& person) {
  // The header is measured by making a second writer that is given no person. Its length is then
  // cut from the front of the real output, which works because both writers use the same tables
  // and so begin with the same header. Finish is not called, so the text stops after the person.
  const database::Tables tables;
  std::ostringstream header;
  { GedcomWriter only_header(tables, header); }
  std::ostringstream out;
  GedcomWriter writer(tables, out);
  writer.Person(person);
  return Lines(out.str().substr(header.str().size()));
}

// The person holds views, and in the cases below they point at string literals, which outlive the
// test.
struct PersonCase {
  const char* name;
  GedcomPerson person;
  std::vector<std::string> lines;
};

TEST(GedcomWriterTest, EachFieldOfAPersonAsItsLines) {
  // Each case compares the whole list, so an extra or missing line fails as a wrong one does.
  // Countries are read six characters at a time: "LA8689" gives FROM 1986 TO 1989, and "FR8080",
  // with equal years, gives one year. In "FRxx80XX6060GE" the years "xx80" are not digits and "GE"
  // has none left, so both give a place without a date. A citation is two capitals, the issue up
  // to "(", then the pages up to ")".
  const PersonCase kCases[] = {
      {"all three names, a range of years and one year, a citation with issue and pages",
       {"VAR", 12, "VARLOW", "TAVIN", "J", "LA8689FR8080", "AB2/3/81(207-15 20)"},
       {"0 @IVAR12@ INDI", "1 NAME TAVIN J /VARLOW/", "2 GIVN TAVIN J", "2 SURN VARLOW",
        "1 RESI", "2 DATE FROM 1986 TO 1989", "2 PLAC Laos", "1 RESI", "2 DATE 1980",
        "2 PLAC France", "1 SOUR @SAB@", "2 PAGE 2/3/81, 207-15 20"}},
      {"an empty next name: no given names",
       {"SKM", 1, "SMITH", "", "", "", ""},
       {"0 @ISKM1@ INDI", "1 NAME /SMITH/", "2 SURN SMITH"}},
      {"a least name alone is the given names",
       {"SKM", 3, "SMITH", "", "J", "", ""},
       {"0 @ISKM3@ INDI", "1 NAME J /SMITH/", "2 GIVN J", "2 SURN SMITH"}},
      {"a citation without issue, one without pages, one with neither",
       {"SKM", 2, "SMITH", "JOHN", "", "", "CD(3)KNMAY 1981()MG()"},
       {"0 @ISKM2@ INDI", "1 NAME JOHN /SMITH/", "2 GIVN JOHN", "2 SURN SMITH",
        "1 SOUR @SCD@", "2 PAGE 3", "1 SOUR @SKN@", "2 PAGE MAY 1981", "1 SOUR @SMG@"}},
      {"the citations of every record, the continuation mark of the last left over",
       {"SKM", 2, "SMITH", "", "", "", "AB(1)CD(2)*"},
       {"0 @ISKM2@ INDI", "1 NAME /SMITH/", "2 SURN SMITH", "1 SOUR @SAB@", "2 PAGE 1",
        "1 SOUR @SCD@", "2 PAGE 2"}},
      {"a country without years, whole or at the end; an unknown code as it stands",
       {"SKM", 4, "SMITH", "", "", "FRxx80XX6060GE", ""},
       {"0 @ISKM4@ INDI", "1 NAME /SMITH/", "2 SURN SMITH", "1 RESI", "2 PLAC France",
        "1 RESI", "2 DATE 1960", "2 PLAC XX", "1 RESI", "2 PLAC Germany"}},
      {"a citation whose code is not two capitals is no source",
       {"SKM", 5, "SMITH", "", "", "", "a1(3)AB(4)"},
       {"0 @ISKM5@ INDI", "1 NAME /SMITH/", "2 SURN SMITH", "1 SOUR @SAB@", "2 PAGE 4"}},
      {"code page 437 letters as UTF-8, an \"@\" written twice",
       {"MUE", 7, "M\x9aLLER", "JOS\x90", "", "", "ABA@B(1)"},
       {"0 @IMUE7@ INDI", "1 NAME JOS\u00c9 /M\u00dcLLER/", "2 GIVN JOS\u00c9",
        "2 SURN M\u00dcLLER", "1 SOUR @SAB@", "2 PAGE A@@B, 1"}},
  };
  for (const PersonCase& c : kCases) {
    EXPECT_EQ(c.lines, PersonLines(c.person)) << c.name;
  }
}

// The value of a line with the CONC lines under it joined on, "@@" read as "@"; every line
// checked to fit the line and to end no piece beside a blank.
std::string JoinedValue(const std::vector<std::string>& lines, const std::string& tag) {
  std::string value;
  // True from the line with the tag until a line that is neither the tag nor CONC, so the CONC
  // lines under GIVN are not joined to NAME.
  bool in_value = false;
  char level = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 255u) << line;
    // In a line that opens a record, such as "0 @ISKM1@ INDI", the identifier stands where the tag
    // is read, so it matches no tag asked for and ends the value before it.
    const std::size_t tag_at = line.find(' ') + 1;
    const std::size_t value_at = line.find(' ', tag_at);
    // With no value, value_at is npos and the count runs past the end, so substr takes the rest of
    // the line as the tag.
    const std::string line_tag = line.substr(tag_at, value_at - tag_at);
    std::string piece = value_at == std::string::npos ? "" : line.substr(value_at + 1);
    if (line_tag == tag) {
      in_value = true;
      level = line[0];
    } else if (!(in_value && line_tag == "CONC")) {
      in_value = false;
      continue;
    }
    if (line_tag == "CONC") {
      EXPECT_EQ(level + 1, line[0]) << "a CONC line goes one level below its line";
      // Runs before the piece is added, so value.back() is still the last character of the line
      // above.
      EXPECT_FALSE(piece.empty() || piece.front() == ' ' || value.back() == ' ') << line;
    }
    // The search goes on past the "@" that was kept, so "@@@@" becomes "@@" and not "@". Each
    // piece is read alone: a pair split between two lines would leave an "@" too many and fail the
    // comparison.
    for (std::size_t at = piece.find("@@"); at != std::string::npos; at = piece.find("@@", at + 1)) {
      piece.erase(at, 1);
    }
    value += piece;
  }
  return value;
}

TEST(GedcomWriterTest, LongValuesGoOnInConcLinesThatJoinBackToTheValue) {
  const std::string kCp437Values[] = {
      std::string(300, 'X'),                                  // no blank anywhere
      "MAY 1981 " + std::string(140, 'X') + " @ " + std::string(150, 'Y'),
      std::string(199, 'A') + "@@@@" + std::string(100, 'B'),  // "@"s where a line ends
      std::string(198, 'A') + std::string(120, '\x9a'),        // two-byte letters across it
      [] {
        // Each "ANNA " is five bytes, so byte 200, the most a line carries, is the blank after the
        // 40th word. The writer has to split earlier, between two letters.
        std::string words;
        while (words.size() < 600) words += "ANNA ";
        return words + "END";
      }(),
  };
  for (const std::string& issue : kCp437Values) {
    const std::string sources = "CD" + issue + "(1)";
    const std::vector<std::string> lines =
        PersonLines({"SKM", 1, "SMITH", "", "", "", sources});
    EXPECT_EQ(base::Cp437ToUtf8(issue) + ", 1", JoinedValue(lines, "PAGE")) << issue;
    // Without a CONC line the person has exactly five lines: INDI, NAME, SURN, SOUR and PAGE.
    EXPECT_GT(lines.size(), 5u) << "no CONC line for " << issue;
  }
  // The same long name goes on twice, under NAME at level 1 and under GIVN at level 2, so CONC is
  // checked at both depths.
  const std::string name(300, 'N');
  const std::vector<std::string> lines = PersonLines({"SKM", 1, "SMITH", name, "", "", ""});
  EXPECT_EQ(name + " /SMITH/", JoinedValue(lines, "NAME"));
  EXPECT_EQ(name, JoinedValue(lines, "GIVN"));
}

TEST(GedcomWriterTest, HeaderPeopleThenEachSourceCitedOnceInCodeOrderThenTheTrailer) {
  const database::Tables tables;
  std::ostringstream out;
  GedcomWriter writer(tables, out);
  // The codes come as KN, AB, AB, MG: out of order and with AB cited by both people, so that
  // sorting and writing each source once both show.
  writer.Person({"SKM", 1, "SMITH", "", "", "", "KN(1)AB(2)"});
  writer.Person({"VAR", 1, "VARLOW", "", "", "", "AB(3)MG()"});
  writer.Finish();
  const std::vector<std::string> lines = Lines(out.str());
  // Ends the test here if the output is short, since the next check takes the first four lines
  // without looking.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ((std::vector<std::string>{"0 HEAD", "1 SOUR QUORBIX", "2 VERS " QUORBIX_VERSION,
                                      "2 NAME Quorbix"}),
            std::vector<std::string>(lines.begin(), lines.begin() + 4));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "1 CHAR UTF-8"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2 VERS 5.5.1"), lines.end());
  // Level 0 lines open the records, so they alone give the order of the whole output.
  std::vector<std::string> records;
  for (const std::string& line : lines) {
    if (line.starts_with("0 ")) records.push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{"0 HEAD", "0 @U@ SUBM", "0 @ISKM1@ INDI",
                                      "0 @IVAR1@ INDI", "0 @SAB@ SOUR", "0 @SKN@ SOUR",
                                      "0 @SMG@ SOUR", "0 TRLR"}),
            records);
  const auto sab = std::find(lines.begin(), lines.end(), "0 @SAB@ SOUR");
  ASSERT_NE(sab, lines.end());
  // Source titles are numbered from 1, and AB is the first code.
  EXPECT_EQ("1 TITL " + base::Cp437ToUtf8(tables.SourceTitle(1)), *(sab + 1));
}

}  // namespace
}  // namespace dbtools
