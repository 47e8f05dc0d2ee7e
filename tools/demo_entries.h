// The entries of the demo database: surnames composed from the flavours' syllables, each file
// given a pool of its own, and entries made of them with given names, countries and citations
// as a compiler of such a reference would have written them, including the rarer forms the
// record reader must take (a blank before a comma, quotes that are not needed, blanks after
// the continuation mark, a date with a comma in a quoted sources field).
#ifndef QUORBIX_TOOLS_DEMO_ENTRIES_H_
#define QUORBIX_TOOLS_DEMO_ENTRIES_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demo_flavours.h"
#include "tools/demo_random.h"

namespace database {
class Tables;
}

namespace demo {

// What the generator takes from the program's reference tables.
struct Codes {
  explicit Codes(const database::Tables& tables);
  // The index of the last file whose code is at or before the surname. Throws
  // std::logic_error for a surname before the first code.
  int FileOf(std::string_view surname) const;

  std::vector<std::string> file_codes;     // in code order
  std::vector<std::string> country_codes;  // in the country table's order, with its repeats
};

struct Surname {
  std::string text;
  int flavour;
};

// For every file a list of about wanted distinct surnames within its range, in a shuffled
// order.
std::vector<std::vector<Surname>> MakeSurnamePools(Random& rng, const Codes& codes,
                                                   const std::vector<Flavour>& flavours,
                                                   std::size_t wanted);

// Which source indices (1 to 318) name periodicals, from the source titles at path, one a line:
// their titles have no colon, while books ("authors: title, year") and documents ("body:
// document, date") have one. Throws std::runtime_error unless the file holds 318 titles.
std::vector<bool> ReadPeriodicals(const std::filesystem::path& path);

// The parts of one record, before they are written.
struct Record {
  std::string surname, next, least, countries, sources;
  bool blank_after_surname = false;  // written "SMITH ,": the reader drops the blank
  bool quote_next = false;           // a quoted field that needs no quotes, a blank after it
};

struct Entry {
  std::vector<Record> records;
  std::string surname() const { return records.front().surname; }
};

// The record as a line of a data file, CR LF included.
std::string Line(const Record& record);

class EntryMaker {
 public:
  // rng, codes, flavours and periodical must outlive the maker.
  EntryMaker(Random& rng, const Codes& codes, const std::vector<Flavour>& flavours,
             const std::vector<bool>& periodical)
      : rng_(rng), codes_(codes), flavours_(flavours), periodical_(periodical) {}

  // An entry of the surname; next and least, when given, are its names, else they are drawn.
  Entry Make(const Surname& s, const std::string* next = nullptr,
             const std::string* least = nullptr);

 private:
  std::string GivenName(const Flavour& f);
  std::string LeastName(const Flavour& f);
  std::string Group(const Flavour& f, int* first_year);
  std::string Countries(const Flavour& f, int* year);
  std::string Issue(int source, int year, bool* comma);
  std::string PageItem();
  std::string Citation(int year, bool* comma);
  std::string Sources(int year, int count, bool* comma);
  int CitationCount();

  Random& rng_;
  const Codes& codes_;
  const std::vector<Flavour>& flavours_;
  const std::vector<bool>& periodical_;
};

// Adds to files (one list of entries per file code) the entries that the examples of the
// program's documentation name, by surname. The random surnames keep clear of them.
void AddExampleEntries(EntryMaker& maker, const Codes& codes,
                       const std::vector<Flavour>& flavours,
                       std::vector<std::vector<Entry>>& files);

}  // namespace demo

#endif  // QUORBIX_TOOLS_DEMO_ENTRIES_H_
