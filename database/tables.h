// The five reference tables the program carries inside itself: the file codes that name the
// data files and split the surnames between them, the country list shown for a country that is
// not valid, the country names and codes, the byte positions of the help file's sections, and the
// titles of the published sources. Built at start-up, the country list and the source titles
// when first asked for (most runs show neither); read-only afterwards.
#ifndef QUORBIX_DATABASE_TABLES_H_
#define QUORBIX_DATABASE_TABLES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace database {

constexpr int kFileCount = 155;         // data files, index 0 to 154
constexpr int kCountryListLines = 29;   // lines 0 to 20 form one page, 21 to 28 a second
constexpr int kCountryListFirstPage = 21;
constexpr int kCountryCount = 145;      // name and code pairs
constexpr int kSourceCount = 318;       // source indices 1 to 318 ("AB" to "MG")
constexpr int kHelpSections = 13;       // sections 0 to 12 of HELP.DOC

// Byte positions in HELP.DOC, counted from 1: section n runs from offset n through offset n+1
// minus 1; the last offset lies one past the end of section 12.
inline constexpr std::array<int, kHelpSections + 1> kHelpOffsets = {
    1, 498, 1583, 2882, 4167, 5420, 6602, 7839, 9032, 10288, 11565, 12812, 14148, 15482};

class Tables {
 public:
  Tables();  // loads file codes, country list, country pairs, help offsets, source titles
  // For tests: the same tables with these source titles (one a line, index order from 1)
  // in place of the embedded ones.
  explicit Tables(std::string_view source_titles_text);

  // The file whose range holds the key: the last index whose code is at or before the key in
  // byte order. nullopt when the key sorts before "AAA". Lower-case keys land in file 154.
  std::optional<int> FileLookup(std::string_view key) const;
  // REQUIRES: 0 <= index < kFileCount
  const std::string& FileCode(int index) const { return file_codes_[index]; }
  // The 155 file codes, in code order.
  const std::vector<std::string>& FileCodes() const { return file_codes_; }

  // The code of a country typed in capitals ("CEYLON" gives "SL"); nullopt when not valid.
  std::optional<std::string> CountryLookup(std::string_view name_in_capitals) const;
  // The name of the first pair carrying the code ("ZB" gives "Zimbabwe", never "Rhodesia"),
  // or the code itself when no pair carries it.
  std::string CountryNameLookup(std::string_view code) const;
  // The same name as a view of the table, valid while the tables live, or code itself (a view of
  // the caller's bytes) when no pair carries it: no copy, for the printer of every entry.
  std::string_view CountryName(std::string_view code) const {
    if (code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' &&
        code[1] <= 'Z') {
      const int index = country_of_code_[(code[0] - 'A') * 26 + (code[1] - 'A')];
      if (index >= 0) return countries_[static_cast<std::size_t>(index)].first;
    }
    return code;
  }
  // REQUIRES: 0 <= index < kCountryListLines
  const std::string& CountryListLine(int index) const;
  // The pairs in table order, name then code.
  const std::vector<std::pair<std::string, std::string>>& countries() const { return countries_; }

  // Source index i to its two capital letters: (i div 26, i mod 26) counting "A" as 0, so 1 is
  // "AB" and 318 "MG". Empty for an index outside 0 to 675.
  static std::string SourceCode(int index);
  // (first - 65) * 26 + (second - 65) of the two bytes; "AA" gives 0. Any code that is not
  // exactly two bytes gives -1. Codes outside "AA" to "MG" give indices without a title.
  static int SourceIndex(std::string_view code);
  // The title of a source index 1 to 318; the empty string for 0 and for any other index.
  const std::string& SourceTitle(int index) const;

  // For n in 0 to 12: where section n of HELP.DOC starts (from 1) and how many bytes it holds.
  // Both are 0 for any other n.
  int HelpSectionStart(int n) const;
  int HelpSectionLength(int n) const;

  // False when the program was built without the source titles (every title is then empty).
  bool source_titles_embedded() const { return source_titles_embedded_; }

 private:
  void Load();

  std::vector<std::string> file_codes_;
  mutable std::vector<std::string> country_list_;  // empty until first asked for
  std::vector<std::pair<std::string, std::string>> countries_;
  // For each code of two capitals, (first letter - 'A') * 26 + (second - 'A'): the index in
  // countries_ of the first entry carrying it, or -1. Any other code names no country.
  std::array<int16_t, 26 * 26> country_of_code_{};
  std::array<int, kHelpSections + 1> help_offsets_{};
  std::optional<std::string> given_titles_;  // the titles given to the constructor for tests
  mutable std::vector<std::string> source_titles_;  // index 0 is the empty position; empty
                                                    // until first asked for
  bool source_titles_embedded_ = false;
};

}  // namespace database

#endif  // QUORBIX_DATABASE_TABLES_H_
