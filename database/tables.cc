/*
 * Answers lookups over fixed tables: which data file may hold a surname, which code belongs to a
 * country name, and which title a two-letter source code stands for. Both constructors run Load,
 * which copies the constant tables into members and builds the code-to-country index. The printed
 * country list and the source titles are instead built by the first call that needs them and kept
 * in members that const methods fill. No lock guards that fill, so threads sharing one object need
 * those first calls made beforehand.
 */
#include "database/tables.h"

#include <algorithm>

#include "base/text.h"
#include "database/source_titles.h"

namespace database {
namespace {

// Each code is the lowest surname its file holds; strictly ascending in byte order.
constexpr std::string_view kFileCodes[kFileCount] = {
    "AAA", "ADD", "ALD", "ALM", "AMF", "ANE", "ARM", "ASI", "AZA", "BAM",
    "BAS", "BEB", "BEM", "BES", "BIT", "BLU", "BOR", "BRA", "BRO", "BRU",
    "BUN", "BUT", "CAM", "CAR", "CAS", "CEA", "CHE", "CHU", "CLE", "COL",
    "COO", "COU", "CRI", "CUD", "DAL", "DAW", "DEE", "DIA", "DJA", "DOT",
    "DRY", "DUR", "EDF", "ELM", "EVA", "FAT", "FIN", "FLI", "FOS", "FRE",
    "FUL", "GAM", "GAS", "GHO", "GLI", "GOR", "GRE", "GRO", "GZA", "HAM",
    "HAP", "HAS", "HEL", "HIG", "HOE", "HON", "HOY", "HUN", "IGA", "INT",
    "IRB", "JAM", "JET", "JOL", "KAI", "KAS", "KEL", "KHO", "KIP", "KLI",
    "KOO", "KRI", "KUZ", "LAN", "LAT", "LEF", "LEY", "LIZ", "LOW", "MAC",
    "MAG", "MAR", "MAS", "MCA", "MCF", "MCP", "MER", "MIL", "MIS", "MOR",
    "MOT", "MUO", "MZA", "NAU", "NEW", "NOE", "NUN", "OEA", "ORL", "OZA",
    "PAR", "PAY", "PES", "PIE", "POL", "PRA", "PUN", "RAN", "REC", "REY",
    "RIF", "ROC", "RON", "ROW", "RUT", "SAN", "SCH", "SCI", "SEN", "SHE",
    "SIG", "SKM", "SMO", "SON", "SPE", "STE", "STR", "SUP", "TAY", "THO",
    "TOC", "TRE", "TWA", "VAN", "VIL", "WAL", "WAR", "WEG", "WHA", "WIL",
    "WIM", "WOR", "WYA", "YOU", "ZEH"
};

struct CountryPair {
  std::string_view name;  // as shown, blanks included; at most 14 characters
  // Two capitals A to Z; Load enters no other shape of code in its index.
  std::string_view code;
};

// Table order decides the code-to-name lookup: of two pairs with one code (SL, ZA, BI, ZB, BK)
// the earlier gives the name shown, the later is accepted as typed input only.
constexpr CountryPair kCountryPairs[kCountryCount] = {
    {"Britain", "BN"},
    {"Nicaragua", "NI"},
    {"Honduras", "HO"},
    {"Costa Rica", "CR"},
    {"Chile", "CH"},
    {"Vietnam", "VN"},
    {"USSR", "UR"},
    {"Guatemala", "GT"},
    {"El Salvador", "ES"},
    {"Italy", "IT"},
    {"France", "FR"},
    {"Iran", "IR"},
    {"Zimbabwe", "ZB"},
    {"Burkina Faso", "BK"},
    {"Benin", "BI"},
    {"Zaire", "ZA"},
    {"Sri Lanka", "SL"},
    {"Afghanistan", "AF"},
    {"Albania", "AB"},
    {"Algeria", "AL"},
    {"Angola", "AN"},
    {"Argentina", "AR"},
    {"Australia", "AS"},
    {"Austria", "AU"},
    {"Bahamas", "BA"},
    {"Bahrain", "BH"},
    {"Bangladesh", "BG"},
    {"Barbados", "BB"},
    {"Belgium", "BE"},
    {"Bolivia", "BO"},
    {"Botswana", "BT"},
    {"Brazil", "BR"},
    {"Bulgaria", "BL"},
    {"Burma", "BU"},
    {"Burundi", "BD"},
    {"Cambodia", "CA"},
    {"Cameroon", "CM"},
    {"Canada", "CN"},
    {"Cen Africa Rep", "CE"},
    {"Ceylon", "SL"},
    {"Chad", "CD"},
    {"China", "CI"},
    {"Colombia", "CO"},
    {"Congo", "ZA"},
    {"Cuba", "CU"},
    {"Cyprus", "CY"},
    {"Czechoslovakia", "CZ"},
    {"Dahomey", "BI"},
    {"Denmark", "DN"},
    {"Djibouti", "DJ"},
    {"Dominican Rep", "DR"},
    {"Dominica", "DM"},
    {"Ecuador", "EC"},
    {"Egypt", "EG"},
    {"Ethiopia", "ET"},
    {"Fiji", "FJ"},
    {"Finland", "FI"},
    {"Gabon", "GA"},
    {"Germany", "GE"},
    {"Ghana", "GH"},
    {"Greece", "GR"},
    {"Grenada", "GN"},
    {"Guinea", "GI"},
    {"Guyana", "GU"},
    {"Haiti", "HA"},
    {"Hong Kong", "HK"},
    {"Hungary", "HU"},
    {"Iceland", "IC"},
    {"India", "IN"},
    {"Indonesia", "IS"},
    {"Iraq", "IQ"},
    {"Ireland", "ID"},
    {"Israel", "IL"},
    {"Ivory Coast", "IV"},
    {"Jamaica", "JM"},
    {"Japan", "JA"},
    {"Jordan", "JO"},
    {"Kenya", "KE"},
    {"Korea", "KO"},
    {"Kuwait", "KU"},
    {"Laos", "LA"},
    {"Lebanon", "LE"},
    {"Liberia", "LI"},
    {"Libya", "LB"},
    {"Luxembourg", "LX"},
    {"Madagascar", "MD"},
    {"Malawi", "MW"},
    {"Malaysia", "ML"},
    {"Mali", "MA"},
    {"Malta", "MT"},
    {"Mauritania", "MR"},
    {"Mauritius", "MS"},
    {"Mexico", "ME"},
    {"Morocco", "MO"},
    {"Mozambique", "MZ"},
    {"Nepal", "NE"},
    {"Netherlands", "ND"},
    {"New Zealand", "NZ"},
    {"Niger", "NR"},
    {"Nigeria", "NG"},
    {"Norway", "NO"},
    {"Oman", "OM"},
    {"Pakistan", "PA"},
    {"Panama", "PN"},
    {"Paraguay", "PR"},
    {"Peru", "PE"},
    {"Philippines", "PH"},
    {"Poland", "PO"},
    {"Portugal", "PT"},
    {"Puerto Rico", "PU"},
    {"Qatar", "QA"},
    {"Rhodesia", "ZB"},
    {"Romania", "RO"},
    {"Rwanda", "RW"},
    {"Saudi Arabia", "SA"},
    {"Senegal", "SE"},
    {"Seychelles", "SC"},
    {"Sierra Leone", "SN"},
    {"Singapore", "SG"},
    {"South Africa", "SF"},
    {"Somalia", "SO"},
    {"Spain", "SP"},
    {"Sudan", "SU"},
    {"Suriname", "SR"},
    {"Swaziland", "SI"},
    {"Sweden", "SW"},
    {"Switzerland", "SZ"},
    {"Syria", "SY"},
    {"Taiwan", "TW"},
    {"Tanzania", "TA"},
    {"Thailand", "TH"},
    {"Tibet", "TB"},
    {"Togo", "TO"},
    {"Trinidad", "TR"},
    {"Tunisia", "TN"},
    {"Turkey", "TU"},
    {"Uganda", "UD"},
    {"United Arab Em", "UA"},
    {"Upper Volta", "BK"},
    {"Uruguay", "UG"},
    {"Venezuela", "VE"},
    {"Yemen", "YE"},
    {"Yugoslavia", "YU"},
    {"Zambia", "ZM"},
    {"Namibia", "NA"},
};

constexpr int kListColumns = 5;
// With names of at most 14 characters, at least two blanks part the columns, and a full line is at
// most 4 * 16 + 14 = 78 characters.
constexpr std::size_t kListColumnWidth = 16;  // columns start at 1, 17, 33, 49 and 65

// The country names sorted without regard to case, laid out column by column in two blocks:
// lines 0 to 20 hold names 1 to 105, lines 21 to 28 names 106 to 145. The first four columns
// are padded to 16 characters, the fifth is bare.
std::vector<std::string> BuildCountryList() {
  // Each name beside its capitals, made once for the sort.
  std::vector<std::pair<std::string, std::string_view>> by_capitals;
  for (const CountryPair& pair : kCountryPairs) {
    by_capitals.emplace_back(base::ToCapitals(pair.name), pair.name);
  }
  // Comparing capitals keeps case from deciding the order: as typed, "USSR" would sort before
  // "Uganda", since 'S' is a lower byte than 'g'.
  std::stable_sort(by_capitals.begin(), by_capitals.end(), [](const auto& a, const auto& b) {
    return base::CompareBytes(a.first, b.first) < 0;
  });
  std::vector<std::string_view> names;
  // These views point at the literals of kCountryPairs, not into by_capitals, so they do not
  // depend on the sorted pairs.
  for (const auto& [capitals, name] : by_capitals) names.push_back(name);
  std::vector<std::string> lines;
  auto add_block = [&](int first_name, int line_count) {
    for (int line = 0; line < line_count; ++line) {
      std::string text;
      for (int column = 0; column < kListColumns; ++column) {
        const std::string_view name = names[first_name + column * line_count + line];
        text += name;
        // The sizes are unsigned, so without the second test a name wider than the column would
        // ask for an enormous fill.
        if (column + 1 < kListColumns && name.size() < kListColumnWidth)
          text.append(kListColumnWidth - name.size(), ' ');
      }
      lines.push_back(std::move(text));
    }
  };
  add_block(0, kCountryListFirstPage);
  add_block(kCountryListFirstPage * kListColumns, kCountryListLines - kCountryListFirstPage);
  return lines;
}

// One title a line in index order 1 to 318; a missing line leaves its title empty.
std::vector<std::string> SplitTitles(std::string_view text) {
  // Slot 0 belongs to no title and stays empty. It also means the result is never an empty vector,
  // even for empty text, which SourceTitle relies on to tell that the split has been done.
  std::vector<std::string> titles(kSourceCount + 1);
  std::size_t pos = 0;
  // A blank line still uses up its index, so the titles after it keep their numbers; lines past
  // the last index are ignored.
  for (int index = 1; index <= kSourceCount && pos < text.size(); ++index) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Text with CR LF line ends gives the same titles as text with bare line feeds.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    titles[index] = std::string(line);
    // After a last line without a line feed, pos lies past the end of the text and the loop stops.
    pos = end + 1;
  }
  return titles;
}

// SourceTitle returns a reference, so its empty answer needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

Tables::Tables() {
  Load();
  source_titles_embedded_ = SourceTitlesEmbedded();
}

// Titles come from the given text, and the flag is set whatever that text holds, even nothing.
Tables::Tables(std::string_view source_titles_text) : given_titles_(source_titles_text) {
  Load();
  source_titles_embedded_ = true;
}

void Tables::Load() {
  for (std::string_view code : kFileCodes) file_codes_.emplace_back(code);
  for (const CountryPair& pair : kCountryPairs)
    countries_.emplace_back(std::string(pair.name), std::string(pair.code));
  country_of_code_.fill(-1);
  // Runs from the last pair to the first so that the earlier of two pairs sharing a code is
  // written last and wins. SL maps to 18 * 26 + 11 = 479; Ceylon (pair 39) is stored there first,
  // then Sri Lanka (pair 16) replaces it. Slots left at -1 have no country.
  for (std::size_t i = countries_.size(); i-- > 0;) {
    const std::string& code = countries_[i].second;
    // Keeps the computed slot within 0 to 675.
    if (code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z') {
      country_of_code_[(code[0] - 'A') * 26 + (code[1] - 'A')] = static_cast<int16_t>(i);
    }
  }
  help_offsets_ = kHelpOffsets;
}

// The index is not checked: it must lie from 0 to kCountryListLines - 1. The list is built once,
// so later calls leave references already returned valid.
const std::string& Tables::CountryListLine(int index) const {
  if (country_list_.empty()) country_list_ = BuildCountryList();
  return country_list_[index];
}

// Finds the last file whose code does not sort after the key, which is the one whose range covers
// it. "SMITH" passes "SKM" and stops at "SMO", so the answer is the index of "SKM". The scan may
// stop at the first greater code only because the codes ascend.
std::optional<int> Tables::FileLookup(std::string_view key) const {
  int c = 0;
  while (c < kFileCount && base::CompareBytes(file_codes_[c], key) <= 0) ++c;
  // The key sorts before "AAA", the lowest code, so no file can hold it.
  if (c == 0) return std::nullopt;
  return c - 1;
}

// Only the table's side is capitalised here, so the caller must pass capitals; blanks inside a
// name must match as well. Older names are found too: "CEYLON" gives SL, as "SRI LANKA" does.
std::optional<std::string> Tables::CountryLookup(std::string_view name_in_capitals) const {
  for (const auto& [name, code] : countries_) {
    if (base::ToCapitals(name) == name_in_capitals) return code;
  }
  return std::nullopt;
}

std::string Tables::CountryNameLookup(std::string_view code) const {
  return std::string(CountryName(code));
}


// Writes the index as two base-26 digits with A as zero: 0 is "AA", 27 is "BB", 675 is "ZZ". An
// index outside that range gives an empty string.
std::string Tables::SourceCode(int index) {
  if (index < 0 || index >= 26 * 26) return "";
  return {static_cast<char>('A' + index / 26), static_cast<char>('A' + index % 26)};
}

// The inverse of SourceCode for two capitals: "MG" is 12 * 26 + 6 = 318, the last titled source.
// Other bytes are not refused and can give results below 0 or above 675, so -1 is not the only
// negative answer; SourceTitle checks the range itself.
int Tables::SourceIndex(std::string_view code) {
  if (code.size() != 2) return -1;
  const int first = static_cast<unsigned char>(code[0]);
  const int second = static_cast<unsigned char>(code[1]);
  return (first - 65) * 26 + (second - 65);
}

const std::string& Tables::SourceTitle(int index) const {
  if (index < 1 || index > kSourceCount) return kEmpty;
  if (source_titles_.empty()) {
    // Given text takes precedence even when it is empty; the embedded titles serve only when none
    // was given.
    source_titles_ = SplitTitles(given_titles_ ? *given_titles_ : EmbeddedSourceTitles());
  }
  return source_titles_[index];
}

int Tables::HelpSectionStart(int n) const {
  if (n < 0 || n >= kHelpSections) return 0;
  return help_offsets_[n];
}

int Tables::HelpSectionLength(int n) const {
  if (n < 0 || n >= kHelpSections) return 0;
  // A section ends where the next begins, so the offsets need one entry more than there are
  // sections to close the last one.
  return help_offsets_[n + 1] - help_offsets_[n];
}

}  // namespace database
