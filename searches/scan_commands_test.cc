// The country search and the source extraction run whole on a session, over a small database
// written into a temporary directory: 155 data files, most of them empty.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "database/tables.h"
#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"
#include "searches/search_parts.h"
#include "searches/test_commands.h"

namespace searches {
namespace {

// A temporary current directory holding the data files; the search's parts are made inside it.
class ScanTest : public testing::Test {
 protected:
  ScanTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorbix-scans-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    const database::Tables tables;
    for (int i = 0; i < database::kFileCount; ++i) Write(tables.FileCode(i), "");
    files_ = std::make_unique<platform::Files>();
    session_ = std::make_unique<SearchParts>(terminal_, printer_, *files_);
  }
  ~ScanTest() override {
    session_.reset();
    files_.reset();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // Puts the records into the data file whose range holds their first surname.
  void WriteRecords(const std::string& surname, const std::string& bytes) {
    Write(session_->tables.FileCode(*session_->tables.FileLookup(surname)), bytes);
  }
  SearchParts& session() { return *session_; }
  void PrinterOn() { session_->output.switches().printer = true; }
  std::size_t Occurrences(const std::string& text) const {
    const std::string all = printer_.all();
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
      ++n;
    }
    return n;
  }

  doubles::ScriptedTerminal terminal_;
  doubles::RecordingPrinter printer_;
  CountryCommand country_;  // the last country search's request and totals

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
  std::unique_ptr<platform::Files> files_;
  std::unique_ptr<SearchParts> session_;
};

TEST_F(ScanTest, CountrySearchPrintsMatchesOnceAndCountsTheFirstCountry) {
  WriteRecords("DUPONT", "DUPONT,JEAN,,FR8080,AB(3)\r\n");
  WriteRecords("ROSSI",
               "ROSSI,MARIO,,IT7582FR8080,AB(12-15 20)\r\n"
               "ROSSO,ANNA,,IT6070,AB(1)*\r\nROSSO,ANNA,,,CD(3)\r\n");
  PrinterOn();
  terminal_.Type("Italy\r80\r85\rfrance\r\r\r");
  terminal_.Type(" ");  // the wait after the chart
  RunCountryCommand(session(), &country_);

  const std::string all = printer_.all();
  EXPECT_EQ(0u, all.find("\r\nsearch for Italy 1980-85\r\n           France, all years\r\n\r\n"))
      << all;
  EXPECT_EQ(1u, Occurrences("DUPONT  JEAN \r\n"));
  EXPECT_EQ(1u, Occurrences("ROSSI  MARIO \r\n"));  // matches both requests, printed once
  EXPECT_EQ(0u, Occurrences("ROSSO"));
  EXPECT_EQ(1u, Occurrences("\r\n  grand total: 6\r\n"));
  EXPECT_EQ(1u, Occurrences("entry-years = 19    entries = 2    years per entry = 9.50\r\n"));
  EXPECT_EQ(1u, Occurrences(" 1960:   1   1970:   1   1980:   1"));
  EXPECT_EQ(2, country_.totals.entry_count);
  // The chart is on the screen, the status line gone under its frame.
  EXPECT_EQ(201, session().screen.At(1, 1).ch);
  ASSERT_FALSE(terminal_.waits().empty());
  EXPECT_EQ(" entry-years for Italy", terminal_.waits().back()[1].substr(2, 22));
}

// The search proper, given its request: each entry printed comes back with the first request it
// matched and its pages, and the totals with the counts of the first country.
TEST_F(ScanTest, CountriesFoundComeBackAsValues) {
  WriteRecords("DUPONT", "DUPONT,JEAN,,FR8080,AB(3)\r\n");
  WriteRecords("ROSSI",
               "ROSSI,MARIO,,IT7582FR8080,AB(12-15 20)*\r\nROSSI,MARIO,,,CD(1)\r\n"
               "ROSSO,ANNA,,IT6070,AB(1)\r\n");
  CountryRequest request;
  request.countries = {RequestedCountry("IT", "80", "85"), RequestedCountry("FR", "", "")};
  terminal_.Type(std::string(10, ' '));  // the " more " prompts and the waits at the end
  std::vector<FoundEntry> found;
  const CountryTotals totals = RunCountrySearch(session(), request, &found);
  ASSERT_EQ(2u, found.size());
  EXPECT_EQ(2, found[0].request);  // France: DUPONT holds no Italy
  EXPECT_EQ(1, found[0].pages);
  ASSERT_EQ(1u, found[0].records.size());
  EXPECT_EQ("DUPONT", found[0].records[0].surname);
  EXPECT_EQ(1, found[1].request);
  EXPECT_EQ(6, found[1].pages);
  ASSERT_EQ(2u, found[1].records.size());
  EXPECT_EQ("IT7582FR8080", found[1].records[0].countries);
  EXPECT_EQ("CD(1)", found[1].records[1].sources);
  EXPECT_EQ(2, totals.entries);
  EXPECT_EQ(7, totals.grand_total);
  EXPECT_EQ(2, totals.entry_count);  // ROSSI and ROSSO carry Italy
  EXPECT_EQ(1, totals.slots[1960 - 1930]);  // ROSSO
  EXPECT_EQ(1, totals.slots[1980 - 1930]);  // ROSSI
}

TEST_F(ScanTest, CountryEntryTakesOddAnswers) {
  PrinterOn();
  terminal_.Type(std::string(300, 'Q') + "\r");  // the line editor keeps 255 of them
  terminal_.Type(" ");                           // the forced " more " of the country list
  terminal_.Type("\x01\xfe\xff\r ");
  terminal_.Type("-1\r ");  // not special at number 1
  terminal_.Type("Italy\rx5\r1\r123\r95\r");  // ending years until one has two characters
  terminal_.Type("France\r7\r\r");            // a one-character beginning year is asked again
  terminal_.Type("-1\r");                     // number 2 again
  terminal_.Type("Ceylon\r\r\r");
  terminal_.Type(" ");  // the wait at the end
  RunCountryCommand(session(), &country_);

  EXPECT_EQ(0u, printer_.all().find("\r\nsearch for Italy 19x5-95\r\n"
                                    "           Sri Lanka, all years\r\n\r\n\r\ndistribution"))
      << printer_.all();
  EXPECT_EQ(2, static_cast<int>(country_.request.countries.size()));
  EXPECT_EQ(0, country_.request.countries.at(0).beginning_year);  // "x5"
  EXPECT_EQ(95, country_.request.countries.at(0).ending_year);
  int more = 0;
  for (const std::vector<std::string>& wait : terminal_.waits()) {
    if (wait[24].size() >= 54 && wait[24].substr(49, 5) == " more") {
      ++more;
      EXPECT_EQ("country is invalid as entered; choose from this list:", wait[0]);
    }
  }
  EXPECT_EQ(3, more);
  // No matches, all counts 0: no grand total, no chart.
  EXPECT_EQ(0u, Occurrences("grand total"));
  EXPECT_NE(201, session().screen.At(1, 1).ch);
}

TEST_F(ScanTest, CountryEntryEndsByItselfAfterTheNinetyNinth) {
  PrinterOn();
  for (int k = 1; k <= kMaxRequests; ++k) terminal_.Type("France\r\r");
  terminal_.Type(" ");  // the wait at the end; a 100th prompt would take it and run out
  RunCountryCommand(session(), &country_);
  std::string header = "\r\nsearch for France, all years\r\n";
  for (int k = 2; k <= kMaxRequests; ++k) header += "           France, all years\r\n";
  header += "\r\n\r\ndistribution of entry-years for France\r\n";
  EXPECT_EQ(0u, printer_.all().find(header));
  EXPECT_EQ(kMaxRequests, static_cast<int>(country_.request.countries.size()));
}

TEST_F(ScanTest, EmptyFirstCountryReturnsWithoutOutput) {
  PrinterOn();
  terminal_.Type("\r");
  RunCountryCommand(session(), &country_);
  EXPECT_EQ("", printer_.all());
}

// Page items and typed years are read by their leading digits alone: a sign or a point begins
// no number.
TEST_F(ScanTest, PagesAndYearsAreTheDigitsTheyBeginWith) {
  WriteRecords("FINA",
               "FINA,,,FR0000,AB(-12)\r\nFINB,,,FR0005,AB(-234 5)\r\nFINC,,,FR4545,AB(1-.5)\r\n");
  PrinterOn();
  terminal_.Type("France\r\r\r ");
  RunCountryCommand(session(), &country_);
  const std::string all = printer_.all();
  EXPECT_NE(std::string::npos, all.find("FINA   \r\n  France 1900\r\n    ")) << all;
  std::vector<std::string> totals;
  for (std::size_t at = all.find("total pages:"); at != std::string::npos;
       at = all.find("total pages:", at + 1)) {
    totals.push_back(all.substr(at, all.find("\r\n", at) - at));
  }
  EXPECT_EQ((std::vector<std::string>{"total pages: 13", "total pages: 236", "total pages: 0"}),
            totals);
  EXPECT_EQ(1u, Occurrences("\r\n  grand total: 249\r\n"));

  struct YearsCase {
    const char* beginning;
    const char* ending;
    const char* printed;  // the surnames printed, in order
  };
  const YearsCase cases[] = {
      {".5", "00", "FINA FINB"},
      {"+5", "45", "FINA FINB FINC"},
      {"-5", "-5", "FINA FINB"},
      {"05", "45", "FINB FINC"},
  };
  for (const YearsCase& c : cases) {
    const std::size_t from = printer_.all().size();
    terminal_.Type(std::string("France\r") + c.beginning + "\r" + c.ending + "\r\r ");
    RunCountryCommand(session(), &country_);
    const std::string printed = printer_.all().substr(from);
    std::string surnames;
    for (const char* name : {"FINA", "FINB", "FINC"}) {
      if (printed.find(std::string("\r\n") + name + "   \r\n") == std::string::npos) continue;
      if (!surnames.empty()) surnames += ' ';
      surnames += name;
    }
    EXPECT_EQ(c.printed, surnames) << c.beginning << "/" << c.ending << "\n" << printed;
  }
}

TEST_F(ScanTest, SourceExtractionOfTwoSources) {
  const database::Tables& tables = session().tables;
  if (!tables.source_titles_embedded()) GTEST_SKIP() << "built without source titles";
  WriteRecords("JONES", "JONES,,,,AB(5)\r\n");
  WriteRecords("SMITH",
               "SMITH,JOHN,A,,AB(1)AC1980(2)XAB(9)*\r\n"
               "SMITH,JOHN,A,,AB2/3/81()AC1979(4)\r\n");
  PrinterOn();
  terminal_.Type(std::string(300, 'q') + "\r");  // matches no title: "not found"
  // The first title, typed in small letters: taken with "2", without an issue.
  const std::string first = tables.SourceTitle(1);
  const std::string second = tables.SourceTitle(2);
  terminal_.Type(first + "\r2\r\r");
  std::string letters = second;
  for (char& c : letters) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  terminal_.Type(letters + "\r");
  // Titles offered before the second one are declined.
  for (int i = 1; i < 2; ++i) {
    if (base::ToCapitals(tables.SourceTitle(i)).rfind(base::ToCapitals(second), 0) == 0) {
      terminal_.Type("n\r");
    }
  }
  terminal_.Type("y\r1980\r");
  terminal_.Type(" ");  // finish search
  RunSourceCommand(session());

  EXPECT_EQ("\r\n" + first + " \r\n" + second + " 1980\r\n\r\n" +
                "SMITH  JOHN A   (1)  2/3/81   1980(2)\r\n",
            printer_.all());
  const std::vector<std::string> screen = base::ScreenRows(session().screen);
  bool total = false;
  for (const std::string& row : screen) total = total || row == " total entries: 1";
  EXPECT_TRUE(total);
  EXPECT_EQ(" search completed", screen[24]);
  bool not_found = false;
  for (const auto& wait : terminal_.waits()) {
    for (const std::string& row : wait) not_found = not_found || row == "not found";
  }
  EXPECT_TRUE(not_found);
}

// Each entry extracted comes back with all its records and the citations of each source, whole.
TEST_F(ScanTest, SourceEntriesComeBackWithTheirCitations) {
  WriteRecords("JONES", "JONES,,,,AB(5)\r\n");
  WriteRecords("SMITH",
               "SMITH,JOHN,A,,AB(1)AC1980(2)XAB(9)*\r\n"
               "SMITH,JOHN,A,,AB2/3/81()AC1979(4)\r\n");
  const database::Tables& tables = session().tables;
  const SourceRequest request{ChooseSource(tables, 1, ""), ChooseSource(tables, 2, "1980")};
  EXPECT_EQ("AB", request.first.key);
  EXPECT_EQ("AC1980", request.second->key);
  EXPECT_EQ(tables.SourceTitle(2) + " 1980", request.second->heading);
  terminal_.Type(" ");  // finish search
  std::vector<FoundEntry> found;
  EXPECT_EQ(1, RunSourceExtraction(session(), request, &found));
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(2u, found[0].records.size());
  EXPECT_EQ((std::vector<std::string>{"AB(1)", "AB2/3/81()"}), found[0].citations[0]);
  EXPECT_EQ((std::vector<std::string>{"AC1980(2)"}), found[0].citations[1]);
}

// An entry too large to hold while it is read (about 1.3 MB of records) is read again to be
// handed on: the same line, records and citations as a small one gives, the line in pieces.
TEST_F(ScanTest, SourceEntryTooLargeToHoldIsTheSame) {
  const database::Tables& tables = session().tables;
  const SourceRequest request{ChooseSource(tables, 1, ""), ChooseSource(tables, 2, "")};
  for (const int records : {3, 3000}) {
    std::string bytes = "JONES,,,,AB(5)\r\n";
    std::string expected = "SMITH  JOHN A ";
    std::string second;
    for (int i = 0; i < records; ++i) {
      const std::string n = std::to_string(i);
      const std::string filler(400, 'X');
      bytes += "SMITH,JOHN,A,IT7582,AB" + n + "(1)ZZ" + filler + "(2)" +
               (i % 2 == 0 ? "AC(" + n + ")" : "") + (i + 1 < records ? "*" : "") + "\r\n";
      expected += "  " + n + "(1)";
      if (i % 2 == 0) second += "  (" + n + ")";
    }
    expected += " " + second;
    bytes += "SMYTHE,,,,AB(7)AC(7)\r\n";  // the scan goes on after the entry
    WriteRecords("JONES", bytes);
    PrinterOn();
    const std::size_t before = printer_.all().size();
    terminal_.Type(" ");  // finish search
    std::vector<FoundEntry> found;
    EXPECT_EQ(2, RunSourceExtraction(session(), request, &found)) << records;
    ASSERT_EQ(2u, found.size()) << records;
    EXPECT_EQ("SMYTHE", found[1].records.at(0).surname);
    EXPECT_EQ(static_cast<std::size_t>(records), found[0].records.size());
    EXPECT_EQ("AB0(1)ZZ" + std::string(400, 'X') + "(2)AC(0)" + (records > 1 ? "*" : ""),
              found[0].records.front().sources);
    EXPECT_EQ(static_cast<std::size_t>(records), found[0].citations[0].size());
    EXPECT_EQ(static_cast<std::size_t>((records + 1) / 2), found[0].citations[1].size());
    EXPECT_EQ("AB" + std::to_string(records - 1) + "(1)", found[0].citations[0].back());
    const std::string printed = printer_.all().substr(before);
    EXPECT_NE(std::string::npos, printed.find("\r\n" + expected + "\r\nSMYTHE  ")) << records;
  }
}

TEST_F(ScanTest, EmptySourceLettersReturn) {
  terminal_.Type("\r");
  RunSourceCommand(session());
  EXPECT_EQ("", printer_.all());
  EXPECT_TRUE(terminal_.waits().size() == 1u);
}

}  // namespace
}  // namespace searches
