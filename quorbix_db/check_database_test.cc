// The database check on planted faults: one data file of a few records in an otherwise empty
// database, and the breaches it must report, each with its file code, record number and rule.
#include "quorbix_db/check_database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/tables.h"

namespace dbtools {
namespace {

namespace fs = std::filesystem;

// A database directory of 155 empty data files.
class EmptyDatabase {
 public:
  EmptyDatabase() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string and not a
    // literal. The files can be written only once path_ is set.
    std::string pattern = (fs::temp_directory_path() / "quorbix-check-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    for (int i = 0; i < database::kFileCount; ++i) Write(tables_.FileCode(i), "");
  }
  ~EmptyDatabase() { fs::remove_all(path_); }
  void Write(const std::string& code, const std::string& bytes) const {
    // Opening truncates, so a second Write replaces the first. The temporary stream is closed at
    // the end of the statement, so a check that follows sees all the bytes, and binary mode keeps
    // "\r\n" as given.
    std::ofstream(fs::path(path_) / code, std::ios::binary) << bytes;
  }
  void Remove(const std::string& code) const { fs::remove(fs::path(path_) / code); }
  // Gathers every reported line, warnings as well as breaches, in the order reported. totals is
  // filled only when the caller passes a pointer.
  std::vector<std::string> Check(database::DiskType disk_type = database::DiskType::kHardDisk,
                                 CheckTotals* totals = nullptr) const {
    std::vector<std::string> lines;
    const CheckTotals t =
        CheckDatabase(tables_, path_, disk_type, [&](const std::string& l) { lines.push_back(l); });
    if (totals) *totals = t;
    return lines;
  }

 private:
  database::Tables tables_;
  std::string path_;
};

struct PlantedFault {
  const char* name;
  std::string skm;  // the bytes of data file SKM (SKORBA to SMITH and on, up to SMO)
  std::vector<std::string> breaches;
};

TEST(CheckDatabaseTest, EveryPlantedFaultIsReportedWhereItIs) {
  // The lines expected follow from counting the bytes. "SMITH,,,," with its line end is 11 bytes,
  // so the end mark after it is byte 12, and the same record with one more mark makes the 12 bytes
  // behind it. The 22 characters of the country field are three groups of six and a rest of four,
  // "IT75", which gives the line about whole groups. An empty line counts as the start of a record
  // that never gets its fields.
  const PlantedFault kCases[] = {
      {"a clean file", "SKORBA,JAN,,PO7075,AB(12-15 20)CD(3)\r\nSMITH,JOHN,J,IT7582FR8080,"
       "\"FGMAY 3, 1981()\"\r\n", {}},
      {"a continuation record and a \"*\" alone", "SMITH,,,,*\r\nSMITH,,,,AB(1)*  \r\nSMITH,,,,"
       "AB(2)\r\n", {}},
      {"byte 26 after the last record", "SMITH,,,,\r\n\x1a", {}},
      {"byte 26 as padding to the end", "SMITH,,,,\r\n\x1a\x1a\x1a", {}},
      {"text after byte 26", "SMITH,,,,\r\n\x1aSMITH,,,,\r\n\x1a",
       {"SKM: byte 26 at byte 12 ends the text with 12 bytes after it, which a name search may "
        "read"}},
      {"names not in capitals", "SMITH,John,jr,,\r\n",
       {"SKM record 1: next name not in capitals", "SKM record 1: least name not in capitals"}},
      {"a surname of another file", "SMITH,,,,\r\nSMOLA,,,,\r\n",
       {"SKM record 2: surname \"SMOLA\" belongs in file SMO"}},
      {"the sort order", "SMITH,,,,\r\nSKORBA,,,,\r\nSMITH,,,,\r\n",
       {"SKM record 2: surname \"SKORBA\" sorts before \"SMITH\" of record 1"}},
      {"country groups", "SMITH,,,XX7071IT7A82IT8275IT75,\r\n",
       {"SKM record 1: countries field is not whole groups of six characters",
        "SKM record 1: country group \"XX7071\": country code XX is not known",
        "SKM record 1: country group \"IT7A82\": years are not two digits each",
        "SKM record 1: country group \"IT8275\": last year before first year"}},
      {"source codes", "SMITH,,,,AA(1)MH(2)MG(3)\r\n",
       {"SKM record 1: citation 1: source code AA outside AB to MG",
        "SKM record 1: citation 2: source code MH outside AB to MG"}},
      {"a citation without its parentheses", "SMITH,,,,AB(1)CD2\r\nSMITH,,,,AB(1\r\n",
       {"SKM record 1: citation 2: no \"(\" before its pages",
        "SKM record 2: citation 1: no \")\" after its pages"}},
      {"page items", "SMITH,,,,AB(1  2)CD(3-)EF( 4)\r\n",
       {"SKM record 1: citation 1: page items are separated by single blanks",
        "SKM record 1: citation 2: page range \"3-\" is not first page, \"-\", last page",
        "SKM record 1: citation 3: page items are separated by single blanks"}},
      {"an issue text in small letters", "SMITH,,,,ABmay 1981(1)\r\n",
       {"SKM record 1: citation 1: issue text \"may 1981\" not in capitals"}},
      {"a continuation record of another person", "SMITH,JOHN,,,AB(1)*\r\nSMITH,JAMES,,,AB(2)\r\n",
       {"SKM record 2: continuation record: names differ from those of record 1, where the "
        "entry begins"}},
      {"a file that ends after a \"*\"", "SMITH,,,,AB(1)\r\nSMITH,,,,AB(2)*\r\n",
       {"SKM record 2: the file ends after a continuation mark \"*\""}},
      {"a file that ends inside a record", "SMITH,,,,\r\nSMITH,JOHN",
       {"SKM record 2: the file ends inside a record"}},
      {"an empty line after the last record", "SMITH,,,,\r\n\r\n",
       {"SKM record 2: the file ends inside a record"}},
      {"a field too long for the PC", "SMITH," + std::string(256, 'J') + ",,,\r\n",
       {"SKM record 1: next name longer than 255 characters (256)"}},
  };
  for (const PlantedFault& c : kCases) {
    // A new directory for each case, so nothing planted earlier is left over. The comparison takes
    // in the whole list, so the other 154 files, all empty, must add no line.
    EmptyDatabase db;
    db.Write("SKM", c.skm);
    EXPECT_EQ(c.breaches, db.Check()) << c.name;
  }
}

TEST(CheckDatabaseTest, AMissingFileIsABreachAndTheOthersAreStillRead) {
  EmptyDatabase db;
  db.Remove("AAA");
  // In byte order a small "z" comes after every capital, so "zz" sorts behind ZEH and still lies
  // in that file's range; only the rule on capitals is broken. AAA comes first and ZEH later,
  // which shows that the check goes on after a missing file.
  db.Write("ZEH", "zz,,,,\r\n");
  CheckTotals totals;
  EXPECT_EQ((std::vector<std::string>{"AAA: data file missing",
                                      "ZEH record 1: surname not in capitals"}),
            db.Check(database::DiskType::kHardDisk, &totals));
  // The missing file is not counted as a file but is one of the two breaches; the other is the
  // small surname.
  EXPECT_EQ(154, totals.files);
  EXPECT_EQ(1, totals.records);
  EXPECT_EQ("154 data files, 1 records, 1 entries: 2 breaches", CheckSummary(totals));
}

TEST(CheckDatabaseTest, TheSummaryCountsRecordsAndEntries) {
  EmptyDatabase db;
  // The first two records are one entry, joined by the "*"; SMITHERS and SMOKE are one each, which
  // makes three entries of four records.
  db.Write("SKM", "SMITH,,,,AB(1)*\r\nSMITH,,,,AB(2)\r\nSMITHERS,,,,\r\n");
  db.Write("SMO", "SMOKE,,,,\r\n");
  CheckTotals totals;
  EXPECT_TRUE(db.Check(database::DiskType::kHardDisk, &totals).empty());
  EXPECT_EQ("155 data files, 4 records, 3 entries: no breaches", CheckSummary(totals));
}

// A small letter that has a capital (0x81, u with diaeresis, whose capital is 0x9A) is what a
// search copes with, so it is a warning, once for each entry; one without a capital (0x8A, e
// with grave) is none.
TEST(CheckDatabaseTest, ASmallLetterWithACapitalIsWarnedOfOnceAnEntry) {
  EmptyDatabase db;
  // Record 2 repeats the name of record 1 as its continuation and stays silent. Record 3 holds
  // only a letter without a capital and a capital, so it gives nothing. Record 4 breaks the
  // capitals rule with its plain "m" and is warned of once, though 0x81 stands in it twice. A hex
  // escape runs on over every hex digit that follows; the letters R and L end it here.
  db.Write("SKM", "SKORBA,J\x81RGEN,,,AB(1)*\r\nSKORBA,J\x81RGEN,,,AB(2)\r\n"
                  "SKORBA,REN\x8a,M\x9aLLER,,\r\nSMITH,,J\x81RGEN m\x81LLER,,\r\n");
  CheckTotals totals;
  EXPECT_EQ((std::vector<std::string>{
                "SKM record 1: warning: next name \"J\x81RGEN\" holds the small letter \x81 of "
                "the capital \x9a: names are stored in full capitals",
                "SKM record 4: least name not in capitals",
                "SKM record 4: warning: least name \"J\x81RGEN m\x81LLER\" holds the small "
                "letter \x81 of the capital \x9a: names are stored in full capitals"}),
            db.Check(database::DiskType::kHardDisk, &totals));
  // The two warnings are left out of the breaches, so they alone would leave the check without a
  // fault.
  EXPECT_EQ(1, totals.breaches);
  EXPECT_EQ(2, totals.warnings);
  EXPECT_EQ("155 data files, 4 records, 3 entries: 1 breach, 2 warnings", CheckSummary(totals));
}

TEST(CheckDatabaseTest, AFloppyDiskThatCannotHoldItsFilesIsABreach) {
  EmptyDatabase db;
  // 370,000 is 23,125 records of 16 bytes, so the loop stops at exactly that size and the figures
  // below are exact.
  std::string aaa;
  while (aaa.size() < 370'000) aaa += "AARON,,,,AB(1)\r\n";  // 16 bytes a record
  db.Write("AAA", aaa);
  // The records themselves are in order, so the line expected for the 360K set can come only from
  // the disk comparison.
  EXPECT_TRUE(db.Check(database::DiskType::kHardDisk).empty());
  // 370,000 bytes in 362 clusters of 1024; a 360K disk has 354 for data.
  EXPECT_EQ(std::vector<std::string>{"disk 360k-1: 30 files of 370000 bytes take 370688 bytes, "
                                     "more than the 362496 the disk holds"},
            db.Check(database::DiskType::k360K));
  // The same files fit the larger disks: the breach depends on the disk type asked for.
  EXPECT_TRUE(db.Check(database::DiskType::k720K).empty());
}

}  // namespace
}  // namespace dbtools
