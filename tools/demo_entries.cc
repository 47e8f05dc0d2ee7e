/*
 * Builds synthetic surnames and complete entries from random draws, then renders their records as
 * text lines. Codes must exist first, since both the surname pools and the example entries use
 * FileOf to find the file a name belongs to. MakeSurnamePools yields surnames that carry a flavour
 * index, and EntryMaker::Make uses that index to draw matching names, countries and citations.
 * Make draws the countries before the sources, because the first country group sets the year
 * around which citations are dated. Line comes last and turns one Record into text. Make and
 * AddExampleEntries put the continuation mark into the sources of a record that another one
 * follows.
 */
#include "tools/demo_entries.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "database/record_grammar.h"
#include "database/tables.h"
#include "quorbix_db/entry_records.h"

namespace demo {
namespace {

// Rejects the awkward joins of syllables: three vowels in a row (but EAU, IEU, OUI), a doubled
// I or U, four consonants in a row unless they hold SCH. Y breaks both kinds of run.
bool Plausible(std::string_view name) {
  auto vowel = [](char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; };
  if (name.find("II") != std::string_view::npos || name.find("UU") != std::string_view::npos) return false;
  // The name is cut into runs of vowels or of consonants, and each run is judged when it ends.
  // BEAUX splits into B, EAU and X and passes; LOUIE has the run OUIE, which is not one of the
  // exceptions, and fails.
  std::size_t start = 0;
  // The loop goes one step past the last character so that the final run is closed and judged too.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    bool same = i < name.size() && i > start && name[i] >= 'A' && name[i] <= 'Z' && name[i] != 'Y' &&
                vowel(name[i]) == vowel(name[start]) && name[start] != 'Y';
    if (same) continue;
    std::string_view run = name.substr(start, i - start);
    if (!run.empty() && run[0] >= 'A' && run[0] <= 'Z' && run[0] != 'Y') {
      if (vowel(run[0]) && run.size() >= 3 && run != "EAU" && run != "IEU" && run != "OUI") return false;
      if (!vowel(run[0]) && run.size() >= 4 && run.find("SCH") == std::string_view::npos) return false;
    }
    start = i;
  }
  return true;
}

// Joins one onset, zero to max_middles middles and one ending. The result is unchecked, so callers
// filter it through Reserved and Plausible.
std::string Compose(Random& rng, const Flavour& f) {
  std::string name = rng.Pick(f.onsets);
  int middles = f.max_middles == 0 ? 0 : rng.Below(f.max_middles + 1);
  for (int i = 0; i < middles; ++i) name += rng.Pick(f.middles);
  name += rng.Pick(f.endings);
  return name;
}

// Names the examples of the program's documentation use: they are written as fixed entries,
// and the random surnames keep clear of them (no other surname beginning with KORV, so that KORV? finds
// exactly KORV, KORVEN and KORVIS).
bool Reserved(std::string_view s) {
  static constexpr std::array<std::string_view, 14> kReserved = {
      "VARLOW", "KORV", "KORVEN", "KORVIS", "KO", "KOR", "SCARBET",
      "DASHKEN", "TOSOKIV", "CALBER", "KALBER", "BESKIN", "SKORBA", "SLEVOK"};
  // For a shorter string substr yields what there is, so KO and KOR do not match here and need
  // their places in the list.
  if (s.substr(0, 4) == "KORV") return true;
  return std::find(kReserved.begin(), kReserved.end(), s) != kReserved.end();
}

std::string TwoDigits(int n) {
  char buf[8];
  // Years are kept as offsets from 1900 and must fill two places: 5 becomes "05".
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

}  // namespace

Codes::Codes(const database::Tables& tables) : file_codes(tables.FileCodes()) {
  // A code listed for several countries is stored each time, so Group draws it proportionally more
  // often.
  for (const auto& [name, code] : tables.countries()) country_codes.push_back(code);
}

int Codes::FileOf(std::string_view surname) const {
  // Finds the first code greater than the surname; the file is the one before it. With codes AAA,
  // KOR, KOS, the surname KORV stops at KOS (index 2) and gives 1, while KO sorts before KOR and
  // gives 0. The codes must be in ascending order.
  const auto it = std::upper_bound(file_codes.begin(), file_codes.end(), surname,
                                   [](std::string_view key, const std::string& code) {
                                     return key < std::string_view(code);
                                   });
  // Stepping back from the beginning would give -1, which callers cast to an unsigned index.
  if (it == file_codes.begin()) {
    throw std::logic_error("surname before AAA: " + std::string(surname));
  }
  return static_cast<int>(it - file_codes.begin()) - 1;
}

std::vector<std::vector<Surname>> MakeSurnamePools(Random& rng, const Codes& codes,
                                                   const std::vector<Flavour>& flavours,
                                                   std::size_t wanted) {
  const std::vector<std::string>& file_codes = codes.file_codes;
  // One map per file, from surname to flavour index. The map keeps surnames distinct within a
  // file, and the first flavour to produce a name keeps it.
  std::vector<std::map<std::string, int>> found(file_codes.size());
  std::set<std::string> prefixes;  // first three letters seen in composed names
  std::size_t full = 0;
  // Bounds the work when some ranges are rarely hit: wanted = 50 allows 600,000 attempts. The loop
  // ends sooner once every file is full.
  const std::size_t attempts = 400'000 + 4'000 * wanted;
  for (std::size_t a = 0; a < attempts && full < file_codes.size(); ++a) {
    int fl = rng.Below(static_cast<int>(flavours.size()));
    const Flavour& f = flavours[static_cast<std::size_t>(fl)];
    std::string name = Compose(rng, f);
    if (f.prefix_percent > 0 && rng.Percent(f.prefix_percent)) {
      // Without a second prefix the first one is used; with one, each is taken about half the
      // time.
      const bool second = !f.second_prefix.empty() && !rng.Percent(50);
      name = (second ? f.second_prefix : f.prefix) + name;
    }
    if (rng.Percent(1.5)) name += "-" + Compose(rng, f);
    // The checks come after the prefix and the hyphenated part are added, so they judge the whole
    // name.
    if (name.size() < 2 || Reserved(name) || !Plausible(name)) continue;
    // Recorded before the test for a full bucket, so names that are then dropped still contribute
    // their beginnings to the second pass.
    if (name.size() >= 3) prefixes.insert(name.substr(0, 3));
    auto& bucket = found[static_cast<std::size_t>(codes.FileOf(name))];
    if (bucket.size() >= wanted) continue;
    // A duplicate inserts nothing and must not count. As full buckets are skipped above, each file
    // raises full at most once.
    if (bucket.emplace(name, fl).second && bucket.size() == wanted) ++full;
  }
  // A range that the syllables hardly reach gets names whose first three letters are taken from
  // the range (preferring beginnings that composed names have) and whose rest is a composed tail.
  for (std::size_t i = 0; i < file_codes.size(); ++i) {
    const std::string& low = file_codes[i];
    // The last file has no following code. '{' comes right after 'Z' in ASCII, so this bound lies
    // above every beginning of three capitals, ZZZ included.
    const std::string high = i + 1 < file_codes.size() ? file_codes[i + 1] : "ZZZ{";
    std::vector<std::string> starts;
    for (auto it = prefixes.lower_bound(low); it != prefixes.end() && *it < high; ++it) starts.push_back(*it);
    if (starts.empty()) starts.push_back(low);
    // The guard ends the search in a range where acceptable names are scarce; such a pool stays
    // smaller than wanted.
    for (int guard = 0; found[i].size() < wanted && guard < 100'000; ++guard) {
      int fl = rng.Below(static_cast<int>(flavours.size()));
      std::string tail = Compose(rng, flavours[static_cast<std::size_t>(fl)]);
      // Three letters are replaced by the chosen start, and at least two must remain: MARLOW with
      // the start QUA gives QUALOW.
      if (tail.size() <= 4) continue;
      std::string name = rng.Pick(starts) + tail.substr(3);
      // A start below the upper bound does not settle the file if that bound is longer than three
      // letters: KOR lies below KORM, but KORTIN lies after it.
      if (Reserved(name) || !Plausible(name) || codes.FileOf(name) != static_cast<int>(i)) continue;
      found[i].emplace(name, fl);
    }
  }
  std::vector<std::vector<Surname>> pools(file_codes.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [text, fl] : found[i]) pools[i].push_back({text, fl});
    // The map delivers names alphabetically, so they are shuffled by Fisher-Yates: position k - 1
    // swaps with a random position from 0 to k - 1.
    for (std::size_t k = pools[i].size(); k > 1; --k)
      std::swap(pools[i][k - 1], pools[i][static_cast<std::size_t>(rng.Below(static_cast<int>(k)))]);
  }
  return pools;
}

std::vector<bool> ReadPeriodicals(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the source titles " + path.string());
  // One slot more than there are sources, so that source numbers starting at 1 index it directly;
  // slot 0 stays false.
  std::vector<bool> periodical(database::kSourceCount + 1, false);
  std::string line;
  int index = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Stopping at the first surplus line leaves index one above the count, so the check after the
    // loop rejects files that are too long as well as too short.
    if (++index > database::kSourceCount) break;
    periodical[static_cast<std::size_t>(index)] = line.find(':') == std::string::npos;
  }
  if (index != database::kSourceCount) throw std::runtime_error(path.string() + " does not hold 318 titles");
  return periodical;
}

std::string Line(const Record& r) {
  // The blank after the surname and the quotes around a next name that needs none are forms
  // the reader takes like the plain ones.
  const std::string surname = dbtools::FieldText(r.surname) + (r.blank_after_surname ? " " : "");
  // The forced quotes bypass FieldText and put the name in as it is, so it must not contain a
  // quote itself.
  const std::string next = r.quote_next ? database::kQuote + r.next + database::kQuote + ' '
                                        : dbtools::FieldText(r.next);
  return dbtools::RecordLine(surname, next, dbtools::FieldText(r.least),
                             dbtools::FieldText(r.countries), dbtools::FieldText(r.sources));
}

std::string EntryMaker::GivenName(const Flavour& f) {
  if (rng_.Percent(12)) return std::string(1, static_cast<char>('A' + rng_.Below(26)));  // initial
  std::string g = rng_.Pick(f.given);
  if (rng_.Percent(0.6)) g += ", " + rng_.Pick(f.given);  // two names, written in quotes
  return g;
}

std::string EntryMaker::LeastName(const Flavour& f) {
  // Of 1000 draws, 560 give no name, 160 an initial, 210 a given name and 70 a suffix.
  int r = rng_.Below(1000);
  if (r < 560) return "";
  if (r < 720) return std::string(1, static_cast<char>('A' + rng_.Below(26)));
  if (r < 930) return rng_.Pick(f.given);
  static constexpr std::array<std::string_view, 8> kSuffixes = {"JR", "SR", "II", "III", "JR., ESQ",
                                                               "ESQ", "DR", "JR."};
  return std::string(kSuffixes[static_cast<std::size_t>(rng_.Below(8))]);
}

// One country group: code, first year, last year.
std::string EntryMaker::Group(const Flavour& f, int* first_year) {
  // About two thirds of the groups use the flavour's own countries; the rest draw from the whole
  // table.
  std::string code = rng_.Percent(65) ? rng_.Pick(f.countries)
                                      : codes_.country_codes[static_cast<std::size_t>(
                                            rng_.Below(static_cast<int>(codes_.country_codes.size())))];
  int first, last;
  int r = rng_.Below(1000);
  if (r < 25) {  // recorded before 1930
    first = rng_.Between(25, 29);
    last = first + rng_.Below(10);
  } else if (r < 50) {  // still recorded in the 1990s
    first = rng_.Between(82, 92);
    // The maximum keeps the years in order: a first year of 92 with a drawn 90 gives 92 to 92.
    last = std::max(first, rng_.Between(90, 98));
  } else {
    first = rng_.Between(30, 89);
    // Four in ten of these groups cover a single year. The others end at 89 at the latest, so 85
    // plus 10 becomes 89.
    last = rng_.Percent(40) ? first : std::min(89, first + rng_.Between(1, 14));
  }
  // Null for every group but the first, whose first year then dates the citations.
  if (first_year) *first_year = first;
  return code + TwoDigits(first) + TwoDigits(last);
}

std::string EntryMaker::Countries(const Flavour& f, int* year) {
  // Leaves *year untouched, so the year the caller drew beforehand stays in force.
  if (rng_.Percent(5)) return "";
  int r = rng_.Below(100);
  int groups = r < 62 ? 1 : r < 87 ? 2 : r < 96 ? 3 : 4;
  std::string s;
  for (int g = 0; g < groups; ++g) s += Group(f, g == 0 ? year : nullptr);
  return s;
}

std::string EntryMaker::Issue(int source, int year, bool* comma) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
      "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  static constexpr std::array<std::string_view, 4> kSeasons = {"SPRING", "SUMMER", "AUTUMN", "WINTER"};
  // Citations fall from two years before to six years after the given year, held within 28 to 95:
  // 25 - 2 becomes 28, and 92 + 6 becomes 95.
  int y = std::clamp(year + rng_.Between(-2, 6), 28, 95);
  if (periodical_[static_cast<std::size_t>(source)]) {
    if (rng_.Percent(15)) return "";
    int r = rng_.Below(100);
    // Days stop at 28, so the date exists in every month.
    if (r < 35) return std::to_string(rng_.Between(1, 28)) + "/" + std::to_string(rng_.Between(1, 12)) + "/" + TwoDigits(y);
    if (r < 55) return std::to_string(rng_.Between(1, 12)) + "/19" + TwoDigits(y);
    if (r < 70) return std::string(kSeasons[static_cast<std::size_t>(rng_.Below(4))]) + " 19" + TwoDigits(y);
    if (r < 85) {
      std::string month(kMonths[static_cast<std::size_t>(rng_.Below(12))]);
      // The flag is only set here, never cleared, so it holds for all citations of a record; Make
      // starts it at false for each record.
      if (rng_.Percent(3)) {  // a date with a comma: the whole sources field goes into quotes
        *comma = true;
        return month + " " + std::to_string(rng_.Between(1, 28)) + ", 19" + TwoDigits(y);
      }
      return month + " 19" + TwoDigits(y);
    }
    if (r < 93) return "NO " + std::to_string(rng_.Between(1, 240));
    return "VOL " + std::to_string(rng_.Between(1, 40)) + " NO " + std::to_string(rng_.Between(1, 12));
  }
  // Sources that are not periodicals mostly get no issue text: only 58 draws in 1000 add a volume,
  // part, edition or supplement.
  int r = rng_.Below(1000);
  if (r < 25) return "VOL " + std::to_string(rng_.Between(1, 4));
  if (r < 40) return "PART " + std::to_string(rng_.Between(1, 6));
  if (r < 50) return "2ND ED";
  if (r < 58) return "SUPPL";
  return "";
}

std::string EntryMaker::PageItem() {
  static constexpr std::array<std::string_view, 8> kRoman = {"I", "II", "IV", "VII", "IX", "XII", "XIV", "XX"};
  int r = rng_.Below(1000);
  if (r < 4) return std::string(kRoman[static_cast<std::size_t>(rng_.Below(8))]);
  int first = rng_.Percent(70) ? rng_.Between(1, 250) : rng_.Between(1, 900);
  if (r < 560) return std::to_string(first);
  int last = first + rng_.Between(1, rng_.Percent(80) ? 12 : 60);
  std::string full = std::to_string(last);
  if (r < 800 || first < 10) return std::to_string(first) + "-" + full;
  // Shortened last page: its final k digits, read against the final k digits of the first
  // page; possible when the digits in front of them agree.
  int digits = static_cast<int>(full.size());
  // Looks for the smallest k for which the pages agree once their last k digits are removed. For
  // 123 and 128, k is 1; for 118 and 124, 11 and 12 differ but 1 and 1 agree, so k is 2.
  int power = 10, k = 1;
  while (k < digits && first / power != last / power) power *= 10, ++k;
  // No leading digits agree, as with 95 and 103, so the last page must be written in full.
  if (k >= digits) return std::to_string(first) + "-" + full;
  // Any length from the minimum up to one digit short of the full number reads back correctly: 123
  // to 128 may become 123-8 or 123-28.
  k = rng_.Between(k, digits - 1);
  return std::to_string(first) + "-" + full.substr(full.size() - static_cast<std::size_t>(k));
}

std::string EntryMaker::Citation(int year, bool* comma) {
  int source = rng_.Percent(30) ? rng_.Between(1, 40) : rng_.Between(1, database::kSourceCount);  // some cited often
  std::string c = database::Tables::SourceCode(source) + Issue(source, year, comma) + "(";
  // About one citation in nine keeps its parentheses empty.
  if (!rng_.Percent(11)) {
    int count = rng_.Percent(70) ? 1 : rng_.Percent(75) ? 2 : 3;
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(PageItem());
    // In page order, as a compiler would cite them; roman numerals (front matter) first.
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
      // atoi reads the digits before any hyphen, so 123-28 sorts as 123, and a roman numeral gives
      // 0. Equal keys keep their drawn order.
      return std::atoi(a.c_str()) < std::atoi(b.c_str());
    });
    for (std::size_t i = 0; i < items.size(); ++i) c += (i ? " " : "") + items[i];
  }
  return c + ")";
}

// Citations for one record: none to three.
std::string EntryMaker::Sources(int year, int count, bool* comma) {
  std::string s;
  for (int i = 0; i < count; ++i) s += Citation(year, comma);
  return s;
}

int EntryMaker::CitationCount() {
  // Per 100 draws: 3 give no citation, 67 one, 22 two and 8 three.
  int r = rng_.Below(100);
  return r < 3 ? 0 : r < 70 ? 1 : r < 92 ? 2 : 3;
}

Entry EntryMaker::Make(const Surname& s, const std::string* next, const std::string* least) {
  const Flavour& f = flavours_[static_cast<std::size_t>(s.flavour)];
  Record first;
  first.surname = s.text;
  // A null pointer asks for a drawn name, while a pointer to an empty string fixes the name as
  // empty; least works the same way.
  first.next = next ? *next : rng_.Percent(7) ? "" : GivenName(f);
  first.least = least ? *least : LeastName(f);
  // The fallback year, used when Countries returns no group; otherwise the first group's year
  // replaces it.
  int year = rng_.Between(30, 85);
  first.countries = Countries(f, &year);
  int r = rng_.Below(1000);
  int records = r < 40 ? 2 : r < 52 ? 3 : 1;
  first.blank_after_surname = rng_.Percent(1);
  first.quote_next = !first.next.empty() && rng_.Percent(0.5);
  Entry e;
  e.records.push_back(first);
  for (int k = 1; k < records; ++k) {
    Record c = first;  // the names again; the countries only in the first record
    c.countries.clear();
    c.blank_after_surname = false;
    e.records.push_back(c);
  }
  for (std::size_t k = 0; k < e.records.size(); ++k) {
    bool comma = false;
    bool last = k + 1 == e.records.size();
    int count = CitationCount();
    if (k > 0 && last) count = std::max(count, 1);  // a record goes on only to cite more
    // Comes after the minimum above but cannot undo it, since that applies only to the last record
    // and this only to earlier ones.
    if (!last && rng_.Percent(8)) count = 0;         // "*" alone
    std::string src = Sources(year, count, &comma);
    if (!last) src += database::kContinuationMark;
    // Blanks after the mark, dropped by the reader; a field with a comma is quoted instead.
    if (!comma && !last && rng_.Percent(3)) src += "  ";
    e.records[k].sources = src;
  }
  return e;
}

void AddExampleEntries(EntryMaker& maker, const Codes& codes,
                       const std::vector<Flavour>& flavours,
                       std::vector<std::vector<Entry>>& files) {
  // The returned pointer refers into the file's vector and may dangle after the next add to the
  // same file, so callers use it at once.
  auto add = [&](const std::string& surname, std::string_view language, const std::string& next,
                 const std::string& least) {
    std::vector<Entry>& file = files[static_cast<std::size_t>(codes.FileOf(surname))];
    file.push_back(maker.Make({surname, FlavourOf(flavours, language)}, &next, &least));
    return &file.back();
  };
  // VARLOW: next names that a requested T or TAVIN does and does not match.
  for (const char* next : {"TAVIN", "T", "", "TA", "TAVINO", "TOLVEN"}) add("VARLOW", "English", next, "");
  Entry* tavin = add("VARLOW", "English", "TAVIN", "J");
  // Make may already have drawn several records for this entry; only a single one needs extending.
  if (tavin->records.size() == 1) {  // one VARLOW TAVIN runs over two records
    // Copied before the mark is appended, so that the second record, now the last, carries none.
    Record more = tavin->records.front();
    more.countries.clear();
    tavin->records.front().sources += database::kContinuationMark;
    more.sources = "BC(17-19)";
    tavin->records.push_back(more);
  }
  for (const char* s : {"KORV", "KORVEN", "KORVIS", "KORWIN", "KORWACKI", "KOR", "KOSTKA"}) add(s, "Slavic", "JAN", "");
  add("KORVEN", "Slavic", "ANNA", "M");
  add("KO", "Chinese and Korean", "MING", "");
  for (const char* s : {"SCARBET", "DASHKEN", "DASKIN", "TOSOKIV", "CALBER", "KALBER", "SKORBA", "SLEVOK"})
    add(s, "English", "WILLIAM", "");
  add("SKARBIT", "English", "ANNE", "");
  Entry* beskin = add("BESKIN", "German", "ANNA", "");
  // Replaces the drawn countries with two groups in the form Group writes: IT from 75 to 82 and FR
  // for 80 alone. Only the first record holds countries, so any further ones need no change.
  beskin->records.front().countries = "IT7582FR8080";
  add("BESKIN", "German", "OTTO", "");
}

}  // namespace demo
