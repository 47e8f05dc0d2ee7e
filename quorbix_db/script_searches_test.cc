// The searches for scripts write each entry as it is listed, in the order listed, and the
// totals last, in every form.
#include "quorbix_db/script_searches.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/tables.h"
#include "quorbix_db/request_words.h"

namespace dbtools {
namespace {

namespace fs = std::filesystem;

// A database directory of 155 data files, empty but for SKM (SKORBA to SMITH and on).
class SmallDatabase {
 public:
  explicit SmallDatabase(const std::string& skm) {
    std::string pattern = (fs::temp_directory_path() / "quorbix-scripts-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    const database::Tables tables;
    for (int i = 0; i < database::kFileCount; ++i) {
      std::ofstream(fs::path(path_) / tables.FileCode(i), std::ios::binary)
          << (tables.FileCode(i) == "SKM" ? skm : "");
    }
  }
  ~SmallDatabase() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const char kSkm[] =
    "SKORBA,JAN,,PO7075,\r\n"
    "SMITH,JOHN,J,IT7582FR8080,\r\n"
    "SMITH,ANNE,,FR6070,\r\n";

// The JSON lines a search wrote.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(ScriptSearchesTest, NameSearchWritesEachEntryListed) {
  const SmallDatabase db(kSkm);
  const database::Tables tables;
  std::ostringstream out;
  EXPECT_TRUE(FindNames(db.path(), tables, NameListOf(tables, {"smith", "NOBODY"}),
                        AnswerForm::kJson, out));
  const std::vector<nlohmann::json> lines = JsonLines(out.str());
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("JOHN", lines[0]["next_name"]);
  EXPECT_EQ("ANNE", lines[1]["next_name"]);
  // The names are searched sorted: each entry still carries the name it was found for.
  EXPECT_EQ("SMITH", lines[0]["request"]["surname"]);
  EXPECT_EQ("SMITH", lines[1]["request"]["surname"]);
  EXPECT_EQ(2, lines[2]["totals"]["entries"]);
  EXPECT_EQ("NOBODY", lines[2]["totals"]["not_found"].at(0)["surname"]);
}

TEST(ScriptSearchesTest, NothingFoundIsNoEntryAndNotFound) {
  const SmallDatabase db(kSkm);
  const database::Tables tables;
  std::ostringstream text;
  EXPECT_FALSE(FindNames(db.path(), tables, NameListOf(tables, {"SMYTHE"}), AnswerForm::kCp437,
                         text));
  EXPECT_EQ("                    not found: SMYTHE    \r\n", text.str());
  std::ostringstream json;
  EXPECT_FALSE(FindNames(db.path(), tables, NameListOf(tables, {"SMYTHE"}), AnswerForm::kJson,
                         json));
  EXPECT_EQ(1u, JsonLines(json.str()).size());
}

TEST(ScriptSearchesTest, CountrySearchWritesEntriesAndCounts) {
  const SmallDatabase db(kSkm);
  const database::Tables tables;
  std::ostringstream out;
  EXPECT_EQ(2, FindCountries(db.path(), tables,
                             CountryRequestOf(tables, {"France", "75", "85", "Poland"}),
                             AnswerForm::kJson, out)
                   .entries);
  const std::vector<nlohmann::json> lines = JsonLines(out.str());
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("SKORBA", lines[0]["surname"]);
  EXPECT_EQ("PO", lines[0]["request"]["code"]);  // Poland: France's years do not overlap 70-75
  EXPECT_EQ("JOHN", lines[1]["next_name"]);
  EXPECT_EQ("FR", lines[1]["request"]["code"]);
  EXPECT_EQ(2, lines[2]["totals"]["entries"]);
  EXPECT_EQ(2, lines[2]["totals"]["records_counted"]);  // the records carrying FR
}

// Text in UTF-8 is what a text file of the output file's lines reads as: each part up to a
// byte 10 a line, a CR before a line end dropped; --cp437 writes the file's own bytes.
TEST(ScriptSearchesTest, TextLinesAsTheOutputFileReads) {
  struct Case {
    const char* name;
    std::string record;
    std::string text;   // the entry's name line in UTF-8
    std::string cp437;  // the same as the file holds it
  };
  const Case kCases[] = {
      {"plain", "SMITH,JOHN,J,,\r\n", "SMITH  JOHN J\n", "SMITH  JOHN J\r\n"},
      {"a line feed inside ends a line", "SMITH,\"JO\nHN\",,,\r\n", "SMITH  JO\nHN \n",
       "SMITH  JO\nHN \r\n"},
      {"a CR before the feed is dropped", "SMITH,\"JO\r\nHN\",,,\r\n", "SMITH  JO\nHN \n",
       "SMITH  JO\r\nHN \r\n"},
      {"a CR at the end stays", "SMITH,\"JO\r\",,,\r\n", "SMITH  JO\xe2\x99\xaa \n",
       "SMITH  JO\r \r\n"},
      {"code page 437 letters", "SMITH,\x81,,,\r\n", "SMITH  \xc3\xbc \n", "SMITH  \x81 \r\n"},
  };
  for (const Case& c : kCases) {
    const SmallDatabase db(c.record);
    const database::Tables tables;
    std::ostringstream text;
    std::ostringstream cp437;
    FindNames(db.path(), tables, NameListOf(tables, {"SMITH"}), AnswerForm::kText, text);
    FindNames(db.path(), tables, NameListOf(tables, {"SMITH"}), AnswerForm::kCp437, cp437);
    EXPECT_EQ(c.text + "  total pages: 0\n", text.str()) << c.name;
    EXPECT_EQ(c.cp437 + "  total pages: 0\r\n", cp437.str()) << c.name;
  }
}

}  // namespace
}  // namespace dbtools
