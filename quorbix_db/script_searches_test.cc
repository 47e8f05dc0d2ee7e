// The searches for scripts hand back what they listed as values too: the entries in the order
// listed, each with the records read of it, and the country search's counts.
#include "quorbix_db/script_searches.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/tables.h"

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

TEST(ScriptSearchesTest, NameSearchHandsBackEachEntryListed) {
  const SmallDatabase db(kSkm);
  const SearchLines lines = FindNames(db.path(), {"smith", "NOBODY"});
  EXPECT_TRUE(lines.found);
  ASSERT_EQ(2u, lines.entries.size());
  EXPECT_EQ("JOHN", lines.entries[0].records.at(0).next_name);
  EXPECT_EQ("ANNE", lines.entries[1].records.at(0).next_name);
  EXPECT_EQ(2, lines.entries[0].request);  // the names are searched sorted: NOBODY is slot 1
  EXPECT_FALSE(lines.country_totals);
}

TEST(ScriptSearchesTest, NothingFoundIsNoEntryAndNotFound) {
  const SmallDatabase db(kSkm);
  const SearchLines lines = FindNames(db.path(), {"SMYTHE"});
  EXPECT_FALSE(lines.found);
  EXPECT_TRUE(lines.entries.empty());
}

TEST(ScriptSearchesTest, CountrySearchHandsBackEntriesAndCounts) {
  const SmallDatabase db(kSkm);
  const SearchLines lines = FindCountries(db.path(), {"France", "75", "85", "Poland"});
  ASSERT_EQ(2u, lines.entries.size());
  EXPECT_EQ("SKORBA", lines.entries[0].records.at(0).surname);
  EXPECT_EQ(2, lines.entries[0].request);  // Poland: France's years do not overlap 70-75
  EXPECT_EQ("JOHN", lines.entries[1].records.at(0).next_name);
  EXPECT_EQ(1, lines.entries[1].request);
  ASSERT_TRUE(lines.country_totals);
  EXPECT_EQ(2, lines.country_totals->entries);
  EXPECT_EQ(2, lines.country_totals->entry_count);  // the records carrying FR
}

}  // namespace
}  // namespace dbtools
