// Building a database from a table of people: the faults every row is checked for, the
// conversions, the split of long citation lists into continuation records, the order and
// placement of the entries in the data files.
#include "quorbix_db/build_database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/record_reader.h"
#include "database/tables.h"
#include "quorbix_db/entry_records.h"
#include "quorbix_db/record_rules.h"

namespace dbtools {
namespace {

namespace fs = std::filesystem;

// The header is row 1, so the first row a test puts after it is reported as row 2.
const std::string kHeader = "surname,next,least,countries,sources\r\n";

// Reads the rows below a correct header and gives back the faults alone; the entries are dropped.
// The rows must bring their own line ends.
std::vector<std::string> FaultsOf(const std::string& rows) {
  const database::Tables tables;
  std::vector<std::string> faults;
  EntriesFromCsv(tables, kHeader + rows, &faults);
  return faults;
}

// A row without its line end, and the one fault it must give. An empty fault means that the row
// must be accepted.
struct RowCase {
  std::string row;
  std::string fault;
};

TEST(BuildDatabaseTest, EveryRuleOfARowNamesRowColumnAndRule) {
  // Positions count characters, not bytes. The messages quote the countries after the years are
  // shortened: IT19821975 passes the check for 1900 to 1999, becomes IT8275 and is then refused
  // because 75 comes before 82. In the last case the citation has 2 + 250 + 3 = 255 characters,
  // which leaves no room for the continuation mark in a field of 255.
  const RowCase kCases[] = {
      {"SMITH,JOHN,,IT7582,AB(1)", ""},
      {"SMITH,JOHN", "row 2: 2 fields, 5 expected (surname,next,least,countries,sources)"},
      {"SMI\xE4\xB8\xADTH,,,,",
       "row 2, column 1 (surname): character 4, U+4E2D, has no code page 437 character"},
      {"SMITH,\xE2\x86\x92,,,",  // the glyph of byte 26, which ends a data file
       "row 2, column 2 (next): character 1, U+2192, is a control character, which a data file "
       "cannot hold"},
      {"SMITH,,\"A\tB\",,",
       "row 2, column 3 (least): character 2, U+0009, is a control character, which a data "
       "file cannot hold"},
      {",JOHN,,,", "row 2, column 1 (surname): surname is empty"},
      {"AA,,,,", "row 2, column 1 (surname): surname sorts before AAA, the first file code"},
      {"1SMITH,,,,", "row 2, column 1 (surname): surname sorts before AAA, the first file code"},
      {"SMITH,\"SAY \"\"X\"\"\",,,",
       "row 2, column 2 (next): a double quote cannot stand in a data file"},
      {"SMITH,,,IT758,",
       "row 2, column 4 (countries): countries field is not whole groups of six characters "
       "(the years two digits each, SW4450, or four each from 1900 to 1999, SW19441950)"},
      {"SMITH,,,XX7582,",
       "row 2, column 4 (countries): country group \"XX7582\": country code XX is not known"},
      {"SMITH,,,it7582,",
       "row 2, column 4 (countries): country group \"it7582\": country code is not two capitals"},
      {"SMITH,,,IT75X2,",
       "row 2, column 4 (countries): country group \"IT75X2\": years are not two digits each "
       "(the years two digits each, SW4450, or four each from 1900 to 1999, SW19441950)"},
      {"SMITH,,,IT19751982,", ""},
      {"SMITH,,,IT18991982,",
       "row 2, column 4 (countries): country group \"IT18991982\": a year of four digits is "
       "from 1900 to 1999 (the years two digits each, SW4450, or four each from 1900 to 1999, "
       "SW19441950)"},
      {"SMITH,,,IT19752001,",
       "row 2, column 4 (countries): country group \"IT19752001\": a year of four digits is "
       "from 1900 to 1999 (the years two digits each, SW4450, or four each from 1900 to 1999, "
       "SW19441950)"},
      {"SMITH,,,IT19821975,",
       "row 2, column 4 (countries): country group \"IT8275\": last year before first year"},
      {"SMITH,,,IT8275,",
       "row 2, column 4 (countries): country group \"IT8275\": last year before first year"},
      {"SMITH,,,,AB(1)*",
       "row 2, column 5 (sources): sources end with the continuation mark \"*\""},
      {"SMITH,,,,AA(1)", "row 2, column 5 (sources): citation 1: source code AA outside AB to MG"},
      {"SMITH,,,,MH(1)", "row 2, column 5 (sources): citation 1: source code MH outside AB to MG"},
      {"SMITH,,,,AB(1)x(2)",
       "row 2, column 5 (sources): citation 2: source code \"x\" is not two capitals"},
      {"SMITH,,,,AB1", "row 2, column 5 (sources): citation 1: no \"(\" before its pages"},
      {"SMITH,,,,AB(1", "row 2, column 5 (sources): citation 1: no \")\" after its pages"},
      {"SMITH,,,,AB(1(2)",
       "row 2, column 5 (sources): citation 1: a second \"(\" before its \")\""},
      {"SMITH,,,,ABmay(1)",
       "row 2, column 5 (sources): citation 1: issue text \"may\" not in capitals"},
      {"SMITH,,,,AB(1  2)",
       "row 2, column 5 (sources): citation 1: page items are separated by single blanks"},
      {"SMITH,,,,AB(1-2-3)",
       "row 2, column 5 (sources): citation 1: page range \"1-2-3\" is not first page, \"-\", "
       "last page"},
      {"SMITH,,,,AB(-3)",
       "row 2, column 5 (sources): citation 1: page range \"-3\" is not first page, \"-\", last "
       "page"},
      {"SMITH," + std::string(256, 'J') + ",,,",
       "row 2, column 2 (next): field longer than 255 characters (256)"},
      {"SMITH,,,,AB" + std::string(250, 'X') + "(1)",
       "row 2, column 5 (sources): citation 1 is longer than 254 characters, too long for a "
       "record beside the continuation mark"},
  };
  for (const RowCase& c : kCases) {
    // The whole list is compared, so a second fault from the same row fails the case just as a
    // missing one does.
    const std::vector<std::string> expected =
        c.fault.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fault};
    EXPECT_EQ(expected, FaultsOf(c.row + "\r\n")) << c.row;
  }
}

// A bad country group does not keep the sources of the same row from being checked, so row 2 gives
// two faults, in column order. Row 3 is correct and adds nothing, but it still counts in the
// numbering: the empty surname is in row 4.
TEST(BuildDatabaseTest, AllFaultsOfAllRowsAreListed) {
  EXPECT_EQ((std::vector<std::string>{
                "row 2, column 4 (countries): country group \"XX7582\": country code XX is not "
                "known",
                "row 2, column 5 (sources): citation 1: source code AA outside AB to MG",
                "row 4, column 1 (surname): surname is empty",
            }),
            FaultsOf("SMITH,,,XX7582,AA(1)\r\nJONES,,,,\r\n,,,,\r\n"));
}

// Faults of the CSV text are collected apart from faults of the rules. They are passed on when the
// next row arrives, before its own rules are checked, and what is left is added after the last
// row; this keeps the two kinds in row order. The quote opened in row 4 is never closed, so the
// text ends inside that field.
TEST(BuildDatabaseTest, FaultsOfTheTextComeInRowOrder) {
  EXPECT_EQ((std::vector<std::string>{
                "row 2, column 1 (surname): surname is empty",
                "row 3, column 2 (next): not UTF-8 text",
                "row 4, column 5 (sources): a quote left open at the end of the text",
            }),
            FaultsOf(",,,,\r\nSMITH,\xC3(,,,\r\nJONES,,,,\"AB(1)\r\n"));
}

TEST(BuildDatabaseTest, TheHeaderRowIsRequired) {
  const database::Tables tables;
  std::vector<std::string> faults;
  // A wrong header does not stop the reading: the row below it is still checked, and being correct
  // it adds no second fault.
  EntriesFromCsv(tables, "name,next,least,countries,sources\r\nSMITH,,,,\r\n", &faults);
  EXPECT_EQ(std::vector<std::string>{
                "row 1: the header row must be surname,next,least,countries,sources"},
            faults);
  faults.clear();
  // An empty text has no row at all, so the missing header is noticed after the reading and not
  // while comparing one.
  EntriesFromCsv(tables, "", &faults);
  EXPECT_EQ(std::vector<std::string>{
                "row 1: no header row surname,next,least,countries,sources"},
            faults);
  faults.clear();
  // The header is compared without regard to case or to blanks around the names, and a byte order
  // mark before it must not become part of the first name.
  EntriesFromCsv(tables, "\xEF\xBB\xBFSurname, Next ,least,countries,sources\r\n", &faults);
  EXPECT_TRUE(faults.empty());
}

TEST(BuildDatabaseTest, NamesInCapitalsTextInCodePage437BlanksDropped) {
  const database::Tables tables;
  std::vector<std::string> faults;
  // The quotes around the last field keep its comma from starting a sixth field. The literal is
  // broken after \xA7 because the "a" that follows would otherwise be read as another hex digit of
  // the escape.
  const std::vector<Entry> entries = EntriesFromCsv(
      tables, kHeader + "m\xC3\xBCller , jos\xC3\xA9,\"jr., esq\", FR8080 ,\" ABMARCH 5, 1981(3)\"\r\n" +
                  "\xC3\xA7" "a\xC3\xB1\xC3\xA8,,,,\r\n",
      &faults);
  // The message is evaluated just when the assertion fails, so front() is never called on an empty
  // list.
  ASSERT_TRUE(faults.empty()) << faults.front();
  ASSERT_EQ(2u, entries.size());
  // In code page 437 u with diaeresis is 0x81 and its capital 0x9A, e with acute 0x82 and 0x90:
  // the names are stored in full capitals.
  EXPECT_EQ("M\x9ALLER", entries[0].surname);
  EXPECT_EQ("JOS\x90", entries[0].next_name);
  // c with cedilla 0x87 becomes 0x80, n with tilde 0xA4 0xA5; e with grave (0x8A) has no capital
  // in the code page and stays.
  EXPECT_EQ("\x80" "A\xA5\x8A", entries[1].surname);
  EXPECT_EQ("JR., ESQ", entries[0].least_name);
  // Countries and sources lose the blanks at their ends but are not turned into capitals, unlike
  // the three names. Small letters there are left for the rules to refuse, as with "it7582" above.
  EXPECT_EQ("FR8080", entries[0].countries);
  EXPECT_EQ("ABMARCH 5, 1981(3)", entries[0].sources);
}

TEST(BuildDatabaseTest, FourDigitYearsAreStoredAsTheirLastTwo) {
  std::vector<std::string> faults;
  // The text is taken group by group, letters and then digits. SW with 19441950 has eight digits
  // and keeps the third, fourth, seventh and eighth, giving SW4450; FR8080 has four and is copied
  // as it is.
  EXPECT_EQ("SW4450FR8080IT7582", TwoDigitYears("SW19441950FR8080IT19751982", &faults));
  EXPECT_TRUE(faults.empty());
  const database::Tables tables;
  // The same conversion through the whole reading: the country rules see the short form, so a
  // group of ten characters is not a fault.
  const std::vector<Entry> entries =
      EntriesFromCsv(tables, kHeader + "SMITH,,,SW19441950FR8080,\r\n", &faults);
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("SW4450FR8080", entries[0].countries);
}

// A character without a code page 437 byte: a fault naming it, or with transliteration its
// nearest letters, each one noted.
TEST(BuildDatabaseTest, TransliterationWritesTheNearestLettersAndNotesEach) {
  const database::Tables tables;
  // The first name has U+00F8 as its second character and the second name has U+0141 as its first,
  // which are the positions the messages must give. Both take two bytes in UTF-8.
  const std::string row = kHeader + "S\xC3\xB8rensen,\xC5\x81ukasz,,,\r\n";
  std::vector<std::string> faults;
  // A fault ends its own field but not the row's other fields, so both columns are reported
  // although no entry comes out.
  EXPECT_TRUE(EntriesFromCsv(tables, row, &faults).empty());
  EXPECT_EQ((std::vector<std::string>{
                "row 2, column 1 (surname): character 2, U+00F8, has no code page 437 character "
                "(--translit writes \"o\" for \"\xC3\xB8\")",
                "row 2, column 2 (next): character 1, U+0141, has no code page 437 character "
                "(--translit writes \"L\" for \"\xC5\x81\")"}),
            faults);
  // The reader appends to the list it is given, so the faults of the first reading must go before
  // the second.
  faults.clear();
  std::vector<std::string> notes;
  const std::vector<Entry> entries =
      EntriesFromCsv(tables, row, &faults, CsvReading{true, &notes});
  EXPECT_TRUE(faults.empty());
  ASSERT_EQ(1u, entries.size());
  // The letters are replaced first and the name is turned into capitals afterwards. That is why
  // the entry has a capital O while the note below shows the small "o".
  EXPECT_EQ("SORENSEN", entries[0].surname);
  EXPECT_EQ("LUKASZ", entries[0].next_name);
  EXPECT_EQ((std::vector<std::string>{
                "row 2, column 1 (surname): character 2, U+00F8 \"\xC3\xB8\", written as \"o\"",
                "row 2, column 2 (next): character 1, U+0141 \"\xC5\x81\", written as \"L\""}),
            notes);
  // What the library knows no letters for stays a fault.
  faults.clear();
  // With transliteration already on, the message leaves out the hint about --translit, which would
  // offer nothing new.
  EntriesFromCsv(tables, kHeader + "\xE4\xB8\xAD,,,,\r\n", &faults, CsvReading{true, &notes});
  EXPECT_EQ(std::vector<std::string>{"row 2, column 1 (surname): character 1, U+4E2D, has no "
                                     "code page 437 character"},
            faults);
}

// The start of a table, or all of it, and the one line that must be said about it.
struct TableCase {
  std::string csv;
  std::string fault;  // empty: the rows can be read
};

TEST(BuildDatabaseTest, ATableThatIsNotUtf8OrUsesSemicolonsGetsOneLine) {
  const TableCase kCases[] = {
      {kHeader + "SMITH,,,,\r\n", ""},
      {"\xEF\xBB\xBF" + kHeader + "M\xC3\xBCLLER,,,,\r\n", ""},
      {kHeader + "SMITH;JOHN,,,,\r\n", ""},  // a semicolon in a field is the row's own matter
      {kHeader + "SMITH,,,,\r\nM\xFCLLER,,,,\r\nM\xFCLLER,,,,\r\n",
       "my table.csv: not UTF-8 text (line 3 first); a table in Latin-1 converts with: iconv -f "
       "LATIN1 -t UTF-8 'my table.csv' > 'my table-utf8.csv'"},
      {"surname;next;least;countries;sources\r\nSMITH;;;;\r\n",
       "my table.csv: the fields are separated by semicolons; build reads a table separated by "
       "commas, with the header row surname,next,least,countries,sources"},
  };
  for (const TableCase& c : kCases) {
    // A readable table gives nullopt, which value_or turns into the empty text that stands for no
    // fault.
    EXPECT_EQ(c.fault, WholeTableFault(c.csv, "my table.csv").value_or("")) << c.csv;
  }
}

// Reads one data file's bytes back through the program's data channel.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the name it chose over the six X's, so it needs a buffer it may change and
    // not a literal.
    std::string pattern = (fs::temp_directory_path() / "quorbix-build-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // The directory goes with whatever the test wrote into it, so a test must finish reading before
  // the object leaves its scope.
  ~ScratchDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The records of the data file named by code, in file order. The end is tested before each read,
// so an empty file gives an empty list.
std::vector<database::Record> ReadRecords(const std::string& dir, const std::string& code) {
  DatabaseDir db(dir);
  db.Open(code);
  std::vector<database::Record> records;
  while (!db.data().AtEnd()) {
    records.emplace_back();
    db.data().Read(&records.back());
  }
  return records;
}

TEST(BuildDatabaseTest, LongCitationListsGoOnInContinuationRecords) {
  Entry entry{"SMITH", "JOHN", "", "IT7582", ""};
  // Each citation, such as AB1900(12-15 20), has 2 + 4 + 10 = 16 characters, and the changing
  // number makes a lost or swapped one show up when the parts are joined.
  for (int i = 0; i < 40; ++i) entry.sources += "AB" + std::to_string(1900 + i) + "(12-15 20)";
  const std::string records = EntryRecords(entry);
  ScratchDir dir;
  {
    // Binary mode, so that the bytes reach the file exactly as EntryRecords made them, line ends
    // included.
    std::FILE* f = std::fopen((fs::path(dir.path()) / "SKM").c_str(), "wb");
    std::fwrite(records.data(), 1, records.size(), f);
    std::fclose(f);
  }
  const std::vector<database::Record> read = ReadRecords(dir.path(), "SKM");
  // Fifteen citations and the mark take 241 characters; a sixteenth would bring the text to 256,
  // beyond the 255 a field may have. Forty therefore split into 15, 15 and 10.
  ASSERT_EQ(3u, read.size());  // 40 citations of 16 characters: 640 characters
  std::string joined;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const bool last = i + 1 == read.size();
    EXPECT_EQ("SMITH", read[i].surname);
    EXPECT_EQ("JOHN", read[i].next_name);
    // The names are repeated in each record, but the countries stand in the first one alone.
    EXPECT_EQ(i == 0 ? "IT7582" : "", read[i].countries);
    EXPECT_LE(read[i].sources.size(), kLongestField);
    // The mark at the end of the sources tells a reader that the entry goes on, so the last record
    // must not have it.
    EXPECT_EQ(!last, read[i].Continues());
    const ParsedSources parsed = ParseSources(read[i].sources);
    EXPECT_TRUE(parsed.breaches.empty()) << read[i].sources;  // split between citations
    // The mark belongs to the record and not to the citations, so it is cut off before the parts
    // are joined and compared with the original list.
    joined += last ? read[i].sources : read[i].sources.substr(0, read[i].sources.size() - 1);
  }
  EXPECT_EQ(entry.sources, joined);
  // Full records: 15 citations (240 characters) and the mark, then 15 again, then 10.
  EXPECT_EQ(241u, read[0].sources.size());
  // The last record has 10 times 16 characters and no mark.
  EXPECT_EQ(160u, read[2].sources.size());
}

TEST(BuildDatabaseTest, ASourcesFieldOfExactly255CharactersStaysOneRecord) {
  // 2 + 250 + 3 characters fill the field exactly, and a single record needs no mark. The entry
  // goes straight to EntryRecords here; as a row of a table this citation would be refused for
  // lack of room for the mark.
  Entry entry{"SMITH", "", "", "", "AB" + std::string(250, 'X') + "(1)"};
  EXPECT_EQ(255u, entry.sources.size());
  // Four commas separate the five fields, so the empty next name, least name and countries still
  // hold their places.
  EXPECT_EQ("SMITH,,,," + entry.sources + "\r\n", EntryRecords(entry));
}

TEST(BuildDatabaseTest, AFieldWithACommaIsQuoted) {
  const Entry entry{"O'BRIEN", "MARY, ANNE", "", "", "ABMARCH 5, 1981(3)"};
  // The comma alone brings the quotes: an apostrophe does not, and empty fields stay bare. No
  // field can hold a double quote of its own, since the check of a row refuses it.
  EXPECT_EQ("O'BRIEN,\"MARY, ANNE\",,,\"ABMARCH 5, 1981(3)\"\r\n", EntryRecords(entry));
}

TEST(BuildDatabaseTest, EntriesAreSortedStablyAndPlacedByTheFileCodes) {
  const database::Tables tables;
  ScratchDir dir;
  DatabaseBuild build(tables);
  // Given out of order on purpose, with B before A for the two SMITH entries: a sort that also
  // compared the next names, or was not stable, could turn them round.
  for (const Entry& entry : std::vector<Entry>{{"SMITH", "B", "", "", "AB(2)"},
                                               {"AARON", "", "", "", ""},
                                               {"SMITH", "A", "", "", "AB(1)"},
                                               {"SKORBA", "", "", "", ""},
                                               {"ZZZ", "", "", "", ""},
                                               {"SMIT", "", "", "", ""}}) {
    build.Add(entry);
  }
  build.Write(dir.path());
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  // One file for each code, including the codes without entries, and no other file left in the
  // directory.
  EXPECT_EQ(database::kFileCount, files);
  const std::vector<database::Record> skm = ReadRecords(dir.path(), "SKM");
  // SKORBA, SMIT and both SMITH entries fall into the range that begins at SKM. SMIT comes before
  // SMITH because a name sorts before a longer one that begins with it.
  ASSERT_EQ(4u, skm.size());
  EXPECT_EQ("SKORBA", skm[0].surname);
  EXPECT_EQ("SMIT", skm[1].surname);
  EXPECT_EQ("B", skm[2].next_name);  // equal surnames keep their order
  EXPECT_EQ("A", skm[3].next_name);
  // at() throws if the file has no record, where an index would read past the end.
  EXPECT_EQ("AARON", ReadRecords(dir.path(), "AAA").at(0).surname);
  // A file takes the surnames from its own code up to the next code, and ZZZ still belongs to ZEH.
  EXPECT_EQ("ZZZ", ReadRecords(dir.path(), "ZEH").at(0).surname);
  EXPECT_TRUE(ReadRecords(dir.path(), "BAM").empty());
  // The file must exist with no bytes in it: file_size throws for a missing file, so this also
  // shows that the empty range was written.
  EXPECT_EQ(0u, fs::file_size(fs::path(dir.path()) / "BAM"));
}

}  // namespace
}  // namespace dbtools
