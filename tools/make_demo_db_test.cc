// Runs the demo database generator into a scratch directory and reads its output back with a
// small reader of the data-file field rules of its own, independent of the program's reader;
// one test then reads every file again through the program's data channel.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/record_reader.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// The quoted flag keeps what the value alone no longer shows, since the quotes themselves are not
// stored. The construct test needs it to tell a quoted field from a bare one with the same text.
struct Field {
  std::string value;
  bool quoted = false;
};

// The accessors index fields without a check, so a Record is usable only once it holds five
// fields. ReadRecords adds a record to its result only after all five have been read.
struct Record {
  std::vector<Field> fields;  // surname, next name, least name, countries, sources
  const std::string& surname() const { return fields[0].value; }
  const std::string& next() const { return fields[1].value; }
  const std::string& least() const { return fields[2].value; }
  const std::string& countries() const { return fields[3].value; }
  const std::string& sources() const { return fields[4].value; }
  // A sources field that is just "*" counts too: it cites nothing but still says that the entry
  // goes on in the next record.
  bool Continues() const { return !sources().empty() && sources().back() == '*'; }
};

// Five fields to a record; a comma or CR (with an optional LF) ends an unquoted field, which
// loses its leading and trailing blanks; a quoted field runs to the next quote. Byte 26 ends the
// file. A field that should begin at the end of the file is an error.
class FieldReader {
 public:
  // When there is no byte 26, find gives npos and min turns that into the size, so end_ is always
  // a valid bound. The reader keeps a reference to the bytes, which must therefore outlive it.
  explicit FieldReader(const std::string& bytes) : b_(bytes), end_(std::min(bytes.find('\x1a'), bytes.size())) {}
  bool AtEnd() const { return pos_ >= end_; }

  // Blanks, tabs and LFs before a field are skipped, but a CR is not, because it ends a field:
  // with only a CR left on the line the result is an empty field.
  Field Next() {
    while (pos_ < end_ && (b_[pos_] == ' ' || b_[pos_] == '\t' || b_[pos_] == '\n')) ++pos_;
    // A record cut short shows up here instead of being padded with empty fields. For the input
    // "A,B" the third call throws at byte 3.
    if (pos_ >= end_) throw std::runtime_error("input past end of file at byte " + std::to_string(pos_));
    Field f;
    if (b_[pos_] == '"') {
      f.quoted = true;
      std::size_t close = b_.find('"', pos_ + 1);
      // A quoted field without a closing quote before the end takes everything up to end_. The min
      // two lines below then keeps the position from passing the end.
      if (close == std::string::npos || close > end_) close = end_;
      f.value = b_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = std::min(close + 1, end_);
      while (pos_ < end_ && b_[pos_] == ' ') ++pos_;
      // After the closing quote only blanks may come before the comma or CR. Other text throws, so
      // a stray quote inside a name cannot quietly split or shorten a field.
      if (pos_ < end_ && b_[pos_] != ',' && b_[pos_] != '\r')
        throw std::runtime_error("text after a closing quote at byte " + std::to_string(pos_));
      EndField();
      return f;
    }
    while (pos_ < end_ && b_[pos_] != ',' && b_[pos_] != '\r') {
      char c = b_[pos_++];
      // An LF inside an unquoted field is dropped together with a CR right behind it, so that CR
      // does not end the field: "A", LF, CR, "B" reads as "AB". Zero bytes are dropped as well.
      if (c == '\n') {
        if (pos_ < end_ && b_[pos_] == '\r') ++pos_;
      } else if (c != '\0') {
        f.value += c;
      }
    }
    while (!f.value.empty() && f.value.back() == ' ') f.value.pop_back();
    EndField();
    return f;
  }

 private:
  // Steps over exactly one separator, so two commas in a row give an empty field between them. At
  // the end of the data there is nothing to step over.
  void EndField() {
    if (pos_ >= end_) return;
    if (b_[pos_] == ',') {
      ++pos_;
    } else if (b_[pos_] == '\r') {
      ++pos_;
      // The LF has to go with its CR. Left in place after the last line, it would keep AtEnd
      // false, and ReadRecords would begin one more record and throw.
      if (pos_ < end_ && b_[pos_] == '\n') ++pos_;
    }
  }
  const std::string& b_;
  std::size_t end_;
  std::size_t pos_ = 0;
};

// Records are cut by counting fields, not by looking at line ends, since a comma and a CR end a
// field alike. A line with a field too many shifts all records after it; ExpectWellFormed compares
// the record count with the line count for that reason.
std::vector<Record> ReadRecords(const std::string& bytes) {
  FieldReader reader(bytes);
  std::vector<Record> records;
  while (!reader.AtEnd()) {
    Record r;
    // Next throws when the data ends inside a record, so a field count that is not a multiple of
    // five fails the whole read.
    for (int i = 0; i < 5; ++i) r.fields.push_back(reader.Next());
    records.push_back(std::move(r));
  }
  return records;
}

struct Citation {
  std::string code, issue, pages;
};

// The citations of a sources field, or an error text when the field breaks the grammar: source
// code AB to MG, an issue text without parentheses, "(", page items separated by single blanks,
// ")"; then nothing or the continuation mark.
std::vector<Citation> ParseSources(std::string s, std::string* error) {
  // The error text is written only when something is wrong and is never cleared, so the caller
  // must pass in an empty string. When several rules are broken, the last one found is the one
  // reported.
  std::vector<Citation> out;
  // Only one mark is taken off. A field of "*" alone becomes empty and gives no citations and no
  // error.
  if (!s.empty() && s.back() == '*') s.pop_back();
  std::size_t p = 0;
  while (p < s.size()) {
    // The length test comes first because it guards the two index accesses after it.
    if (p + 2 > s.size() || !std::isupper(static_cast<unsigned char>(s[p])) ||
        !std::isupper(static_cast<unsigned char>(s[p + 1]))) {
      *error = "no source code at " + std::to_string(p);
      return out;
    }
    Citation c;
    c.code = s.substr(p, 2);
    // The two letters are read as digits in base 26: AB is 0 * 26 + 1 = 1 and MG is 12 * 26 + 6 =
    // 318, while AA would be 0 and is refused. The upper limit equals the number of lines the
    // SourceTitles test requires. A code out of range sets the error but does not stop the parse.
    int index = (c.code[0] - 'A') * 26 + (c.code[1] - 'A');
    if (index < 1 || index > 318) *error = "source code out of range: " + c.code;
    std::size_t open = s.find('(', p + 2);
    // Both searches start behind the code, so a ")" standing before the "(" gives close < open and
    // is refused. The issue ends at the first "(" and the page list at the first ")", which leaves
    // only a second "(" inside the list to be checked for.
    std::size_t close = s.find(')', p + 2);
    if (open == std::string::npos || close == std::string::npos || close < open) {
      *error = "citation without (page list)";
      return out;
    }
    c.issue = s.substr(p + 2, open - p - 2);
    c.pages = s.substr(open + 1, close - open - 1);
    if (c.pages.find('(') != std::string::npos) *error = "parenthesis in a page list";
    // An empty page list is allowed and skips these checks, which also keeps front and back off an
    // empty string.
    if (!c.pages.empty() && (c.pages.front() == ' ' || c.pages.back() == ' ' ||
                             c.pages.find("  ") != std::string::npos))
      *error = "page items not separated by single blanks: " + c.pages;
    out.push_back(c);
    // Citations follow each other with nothing between them, so the next source code must start
    // right behind the ")".
    p = close + 1;
  }
  return out;
}

// An empty page list gives no items.
std::vector<std::string> PageItems(const std::string& pages) {
  std::vector<std::string> items;
  std::istringstream in(pages);
  std::string item;
  while (in >> item) items.push_back(item);
  return items;
}

// Binary mode keeps CR, LF and byte 26 as they are on disk, which the byte comparisons and
// FieldReader depend on. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One generated database in a scratch directory, removed again at the end of the test.
struct Database {
  // Also the stem of the log file's name, which is this path with ".log" added.
  fs::path dir;
  std::vector<std::string> codes;               // the data file names, in byte order
  std::map<std::string, std::string> bytes;     // by file code
  std::map<std::string, std::vector<Record>> records;
  std::size_t total_bytes = 0;

  // The destructor deletes the directory, so a copy going out of scope would take the files away
  // from the other object.
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  // Runs the generator, then loads and parses all it wrote. It must be called from inside a
  // running test, because current_test_info gives null otherwise. The test name, process id and
  // hash of the options make up the directory name, so one test can hold several databases as long
  // as their options differ.
  explicit Database(const std::string& options) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("quorbix_tools_" + std::string(info->name()) + "_" + std::to_string(getpid()) + "_" +
           std::to_string(std::hash<std::string>{}(options)));
    // Files left from an earlier run under the same name would otherwise be taken for generated
    // ones.
    fs::remove_all(dir);
    // The paths are in single quotes so that blanks in them survive the shell, while the options
    // stand bare so that "--scale 3" is split into two words. The log lies beside the directory,
    // not in it, because each regular file inside is taken for a data file.
    std::string command = std::string("'") + QUORBIX_MAKE_DEMO_DB + "' '" + dir.string() + "' " + options +
                          " --sources '" + QUORBIX_SOURCE_TITLES + "' > '" + dir.string() + ".log' 2>&1";
    int status = std::system(command.c_str());
    if (status != 0) throw std::runtime_error("generator failed: " + command + "\n" + ReadBytes(dir.string() + ".log"));
    // Only regular files count, which leaves out the "disks" subdirectory made for --disks.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) codes.push_back(e.path().filename().string());
    // Directory order is unspecified, yet ExpectWellFormed treats codes[i + 1] as the upper bound
    // of file i and other tests compare whole lists.
    std::sort(codes.begin(), codes.end());
    for (const std::string& code : codes) {
      bytes[code] = ReadBytes(dir / code);
      total_bytes += bytes[code].size();
      records[code] = ReadRecords(bytes[code]);
    }
  }
  ~Database() {
    // The overloads with an error code do not throw on a failed removal, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove(dir.string() + ".log", ec);
  }

  // Each entry has exactly one record without the continuation mark, its last, so counting those
  // counts entries: records marked "*", "*" and unmarked add 0 + 0 + 1.
  std::size_t EntryCount() const {
    std::size_t n = 0;
    for (const auto& [code, recs] : records)
      for (const Record& r : recs) n += r.Continues() ? 0 : 1;
    return n;
  }
};

// An empty text passes, as next and least names may be missing. The comma is allowed because a
// quoted name can contain one.
bool IsNameText(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '\'' || c == ',' || c == '.';
  });
}

// Whether the text has the shape: '#' stands for a digit, '~' for a digit or nothing, '@' for
// a capital letter, any other character for itself.
bool HasShape(std::string_view text, std::string_view shape) {
  if (shape.empty()) return text.empty();
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The digit is tried first, and if the rest then fails the "~" is matched with nothing. For
  // "1/2/45" against "~#/~#/##", "~" takes the 1, "#" meets the slash and fails, and the second
  // try lets "#" take the 1.
  if (shape[0] == '~') {
    return (!text.empty() && digit(text[0]) && HasShape(text.substr(1), shape.substr(1))) ||
           HasShape(text, shape.substr(1));
  }
  if (text.empty()) return false;
  const char c = text[0];
  const bool fits = shape[0] == '#' ? digit(c) : shape[0] == '@' ? (c >= 'A' && c <= 'Z') : c == shape[0];
  return fits && HasShape(text.substr(1), shape.substr(1));
}

// A countries field: country groups of two capitals and two two-digit years, nothing else.
bool IsCountryGroups(const std::string& countries) {
  // An empty field passes as zero groups. The check also makes sure that each substr below yields
  // a full six characters.
  if (countries.size() % 6 != 0) return false;
  for (std::size_t g = 0; g < countries.size(); g += 6) {
    if (!HasShape(std::string_view(countries).substr(g, 6), "@@####")) return false;
  }
  return true;
}

bool IsSeasonYear(const std::string& issue) {
  for (const char* season : {"SPRING", "SUMMER", "AUTUMN", "WINTER"}) {
    if (HasShape(issue, std::string(season) + " 19##")) return true;
  }
  return false;
}

TEST(DemoDatabase, ShapesOfFieldsAndIssues) {
  struct Case {
    const char* text;
    const char* shape;
    bool fits;
  };
  const Case cases[] = {
      {"FR4550", "@@####", true},  {"Fr4550", "@@####", false}, {"FR455", "@@####", false},
      {"1/2/45", "~#/~#/##", true}, {"12/11/45", "~#/~#/##", true}, {"123/1/45", "~#/~#/##", false},
      {"/1/45", "~#/~#/##", false}, {"3/1945", "~#/19##", true},   {"3/1845", "~#/19##", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fits, HasShape(c.text, c.shape)) << c.text << " " << c.shape;
  EXPECT_TRUE(IsCountryGroups(""));
  EXPECT_TRUE(IsCountryGroups("FR4550IT7582"));
  EXPECT_FALSE(IsCountryGroups("FR4550IT758"));
  EXPECT_TRUE(IsSeasonYear("AUTUMN 1951"));
  EXPECT_FALSE(IsSeasonYear("FALL 1951"));
}

// Everything the program relies on when it reads the files: names, order, ranges, groups,
// citations and how entries are made of records.
void ExpectWellFormed(const Database& db) {
  // A failed ASSERT leaves only this function, so the calling test goes on with its next
  // statement.
  ASSERT_EQ(155u, db.codes.size());
  EXPECT_EQ("AAA", db.codes.front());
  EXPECT_EQ("ZEH", db.codes.back());
  for (std::size_t i = 0; i < db.codes.size(); ++i) {
    const std::string& code = db.codes[i];
    const std::string& bytes = db.bytes.at(code);
    const std::vector<Record>& recs = db.records.at(code);
    ASSERT_FALSE(recs.empty()) << code;
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ("\r\n", bytes.substr(bytes.size() - 2)) << code << ": the file ends right after a line end";
    std::size_t lines = 0;
    // Ten lines of six fields each would parse without an error as twelve records; comparing with
    // the number of line ends brings that out.
    for (std::size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", p + 2)) ++lines;
    EXPECT_EQ(recs.size(), lines) << code << ": one record a line";
    // The length 3 is needed because the literal holds a zero byte, at which the string would
    // otherwise stop. FieldReader passes over these bytes without complaint or, at byte 26, stops
    // reading, so they have to be looked for in the raw bytes.
    EXPECT_EQ(std::string::npos, bytes.find_first_of(std::string("\x1a\0\t", 3))) << code;
    EXPECT_FALSE(recs.back().Continues()) << code << ": the last entry is complete";
    for (std::size_t k = 0; k < recs.size(); ++k) {
      const Record& r = recs[k];
      const std::string where = code + " record " + std::to_string(k + 1) + " " + r.surname();
      // A file's own code is the lowest surname it may hold, and the next file's code lies just
      // beyond its range. The last file has no upper bound.
      EXPECT_LE(code, r.surname()) << where;
      if (i + 1 < db.codes.size()) {
        EXPECT_LT(r.surname(), db.codes[i + 1]) << where;
      }
      if (k > 0) {
        // Equal neighbours are allowed, since people share surnames and a continuation repeats its
        // names.
        EXPECT_LE(recs[k - 1].surname(), r.surname()) << where << ": sorted by surname";
      }
      EXPECT_FALSE(r.surname().empty()) << where;
      for (int f = 0; f < 3; ++f) {
        EXPECT_TRUE(IsNameText(r.fields[static_cast<std::size_t>(f)].value)) << where;
      }
      EXPECT_TRUE(IsCountryGroups(r.countries())) << where << ": " << r.countries();
      // Declared inside the loop so that each record starts with an empty error text.
      std::string error;
      std::vector<Citation> cites = ParseSources(r.sources(), &error);
      EXPECT_EQ("", error) << where << ": " << r.sources();
      for (const Citation& c : cites) {
        for (char ch : c.issue) {
          EXPECT_FALSE(std::islower(static_cast<unsigned char>(ch))) << where;
        }
      }
      // Comparing with the record just before is enough for longer entries too: in an entry of
      // three, the third matches the second, which has matched the first.
      if (k > 0 && recs[k - 1].Continues()) {
        const Record& prev = recs[k - 1];
        EXPECT_EQ(prev.surname(), r.surname()) << where << ": a continuation repeats the names";
        EXPECT_EQ(prev.next(), r.next()) << where;
        EXPECT_EQ(prev.least(), r.least()) << where;
        EXPECT_EQ("", r.countries()) << where << ": a continuation has no countries";
      }
    }
  }
}

TEST(DemoDatabase, EveryFileIsReadableSortedAndInItsRange) {
  Database db("");
  ExpectWellFormed(db);
}

TEST(DemoDatabase, SizeAndEntryCountAreThoseOfTheDemo) {
  Database db("");
  EXPECT_GE(db.total_bytes, 1'300'000u);
  EXPECT_LE(db.total_bytes, 1'700'000u);
  EXPECT_GE(db.EntryCount(), 25'000u);
  EXPECT_LE(db.EntryCount(), 40'000u);
  // Integer arithmetic throughout: with a mean of 10,000 bytes each file must have between 6,000
  // and 14,000.
  const std::size_t mean = db.total_bytes / 155;
  for (const auto& [code, bytes] : db.bytes) {
    EXPECT_GE(bytes.size(), mean * 6 / 10) << code << ": files of similar size";
    EXPECT_LE(bytes.size(), mean * 14 / 10) << code;
  }
}

TEST(DemoDatabase, DataDisksFitAndHoldExactlyTheirFiles) {
  Database db("--disks");
  struct Disk {
    const char* dir;
    const char* first;
    const char* upper;
    std::size_t capacity;
  };
  // Each range includes first and excludes upper, and the upper of one disk is the first of the
  // next in its set, so no file falls between two disks or onto both. 720k-1 covers the same files
  // as 360k-1 and 360k-2 together.
  const Disk kDisks[] = {
      {"360k-1", "AAA", "COO", 350'000}, {"360k-2", "COO", "HAP", 350'000},
      {"360k-3", "HAP", "MAR", 350'000}, {"360k-4", "MAR", "REY", 350'000},
      {"360k-5", "REY", "WAL", 350'000}, {"720k-1", "AAA", "HAP", 700'000},
      {"720k-2", "HAP", "REY", 700'000},
  };
  std::set<std::string> dirs;
  for (const fs::directory_entry& e : fs::directory_iterator(db.dir / "disks")) dirs.insert(e.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"360k-1", "360k-2", "360k-3", "360k-4", "360k-5", "720k-1", "720k-2"}), dirs);
  for (const Disk& d : kDisks) {
    std::vector<std::string> expected;
    std::size_t share = 0;
    for (const std::string& code : db.codes)
      if (code >= d.first && code < d.upper) expected.push_back(code), share += db.bytes.at(code).size();
    EXPECT_LE(share, d.capacity) << d.dir;
    std::vector<std::string> held;
    for (const fs::directory_entry& e : fs::directory_iterator(db.dir / "disks" / d.dir)) {
      held.push_back(e.path().filename().string());
      // A file on a disk that the main directory lacks makes at() throw, which fails the test as
      // well.
      EXPECT_EQ(db.bytes.at(held.back()), ReadBytes(e.path())) << d.dir << "/" << held.back();
    }
    // The expected list is already in order because db.codes is sorted; the directory listing is
    // not.
    std::sort(held.begin(), held.end());
    EXPECT_EQ(expected, held) << d.dir;
  }
}

TEST(DemoDatabase, TheSameSeedGivesTheSameBytes) {
  Database a("");
  // Using --disks for the second run also shows that the option leaves the data files themselves
  // unchanged.
  Database b("--disks");
  Database other("--seed 12345");
  // Fatal, because the loop looks up each of a's codes in b and at() would throw on a missing one.
  ASSERT_EQ(a.codes, b.codes);
  for (const std::string& code : a.codes) {
    EXPECT_EQ(a.bytes.at(code), b.bytes.at(code)) << code;
  }
  EXPECT_NE(a.bytes.at("KOO"), other.bytes.at("KOO")) << "the seed changes the data";
  ExpectWellFormed(other);
}

TEST(DemoDatabase, ScaleMultipliesTheEntries) {
  Database one("");
  Database three("--scale 3");
  ExpectWellFormed(three);
  // The factor may lie between 2.5 and 3.5: 30,000 entries at scale one allow 75,000 to 105,000
  // here.
  EXPECT_GE(three.EntryCount(), one.EntryCount() * 25 / 10);
  EXPECT_LE(three.EntryCount(), one.EntryCount() * 35 / 10);
}

TEST(DemoDatabase, TheProgramsDataChannelReadsTheSameRecords) {
  Database db("");
  platform::DriveMap drives;
  // The channel opens files by drive letter, so the scratch directory is mapped to T and each file
  // is named "T:" plus its code.
  drives.Map('T', db.dir.string());
  platform::Files files(drives);
  database::DataChannel channel;
  for (const std::string& code : db.codes) {
    channel.Open(files, "T:" + code);
    const std::vector<Record>& expected = db.records.at(code);
    // Declared outside the try block because both the failure message and the final count need it.
    std::size_t k = 0;
    try {
      database::Record r;
      for (; !channel.AtEnd(); ++k) {
        channel.Read(&r);
        // Must come before expected[k] is used. It catches a channel that yields too many records,
        // and the comparison after the loop catches one that stops early.
        ASSERT_LT(k, expected.size()) << code;
        const std::vector<std::string> got = {r.surname, r.next_name, r.least_name, r.countries, r.sources};
        for (std::size_t f = 0; f < 5; ++f) {
          ASSERT_EQ(expected[k].fields[f].value, got[f]) << code << " record " << k + 1 << " field " << f + 1;
        }
        ASSERT_EQ(expected[k].Continues(), r.Continues()) << code << " record " << k + 1;
      }
    } catch (const platform::Failure& f) {
      FAIL() << code << " record " << k + 1 << ": failure " << f.code << " " << f.message;
    }
    EXPECT_EQ(expected.size(), k) << code;
    channel.Close();
  }
}

// The pointers refer to records inside db, so they are good only while db lives and its lists stay
// unchanged. Only the one named file is searched.
std::vector<const Record*> Find(const Database& db, const std::string& code, const std::string& surname) {
  std::vector<const Record*> found;
  for (const Record& r : db.records.at(code))
    if (r.surname() == surname) found.push_back(&r);
  return found;
}

TEST(DemoDatabase, HoldsTheEntriesTheExamplesName) {
  Database db("");
  struct Named {
    const char* surname;
    const char* file;
  };
  // A name belongs to the last file whose code is not greater than it. KO is a prefix of KOO and
  // sorts before it, so it lies in KLI, while KOR sorts after KOO and lies in KOO.
  const Named kNamed[] = {
      {"VARLOW", "VAN"},  {"KORV", "KOO"},    {"KORVEN", "KOO"},  {"KORVIS", "KOO"},
      {"KO", "KLI"},      {"KOR", "KOO"},     {"SCARBET", "SAN"}, {"DASHKEN", "DAL"},
      {"TOSOKIV", "TOC"}, {"CALBER", "BUT"},  {"KALBER", "KAI"},  {"BESKIN", "BES"},
      {"SKORBA", "SKM"},  {"SLEVOK", "SKM"},  {"DASKIN", "DAL"},
  };
  for (const Named& n : kNamed) {
    EXPECT_FALSE(Find(db, n.file, n.surname).empty()) << n.surname << " in " << n.file;
  }

  // The empty string in the list below stands for an entry that has a surname but no next name.
  std::set<std::string> varlow_next;
  for (const Record* r : Find(db, "VAN", "VARLOW")) varlow_next.insert(r->next());
  for (const char* next : {"TAVIN", "T", "", "TA", "TAVINO", "TOLVEN"}) {
    EXPECT_EQ(1u, varlow_next.count(next)) << next;
  }

  // KORV? must find exactly these three surnames; the scan stops at the KORW names.
  std::set<std::string> korv, korw;
  for (const Record& r : db.records.at("KOO")) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    if (r.surname().rfind("KORV", 0) == 0) korv.insert(r.surname());
    if (r.surname().rfind("KORW", 0) == 0) korw.insert(r.surname());
  }
  EXPECT_EQ((std::set<std::string>{"KORV", "KORVEN", "KORVIS"}), korv);
  EXPECT_FALSE(korw.empty());

  bool italy_france = false;
  // The whole field must match: IT with the years 75 to 82, then FR with 80 to 80, in that order.
  for (const Record* r : Find(db, "BES", "BESKIN")) italy_france |= r->countries() == "IT7582FR8080";
  EXPECT_TRUE(italy_france);
}

// Each construct found puts a label into the set, and the list at the end asks for the labels it
// needs. The two spellings must agree exactly; a label that is not in the list, such as one for a
// higher group count, has no effect.
TEST(DemoDatabase, EveryConstructOfTheRecordGrammarOccurs) {
  Database db("");
  std::set<std::string> seen;
  for (const auto& [code, recs] : db.records) {
    const std::string& bytes = db.bytes.at(code);
    // FieldReader strips blanks at the end of a field, so this construct can be seen only in the
    // raw lines. Lines with a quote are passed over, as the blank and comma might lie inside a
    // quoted field.
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);)
      if (line.find('"') == std::string::npos && line.find(" ,") != std::string::npos) seen.insert("blank before a comma");
    for (std::size_t k = 0; k < recs.size(); ++k) {
      const Record& r = recs[k];
      // Continuation records have no countries by rule, so without this flag they would be counted
      // as entries without countries.
      const bool first = k == 0 || !recs[k - 1].Continues();
      for (const Field& f : r.fields) {
        if (f.quoted && f.value.find(',') != std::string::npos) seen.insert("quoted field with a comma");
        if (f.quoted && f.value.find(',') == std::string::npos) seen.insert("quoted field without a comma");
      }
      if (r.fields[4].quoted) seen.insert("quoted sources field");
      if (r.next().empty()) seen.insert("empty next name");
      if (r.next().size() == 1) seen.insert("initial as next name");
      if (r.least().empty()) seen.insert("empty least name");
      if (r.least().size() == 1) seen.insert("initial as least name");
      if (first && r.countries().empty()) seen.insert("entry without countries");
      if (first && !r.countries().empty()) seen.insert(std::to_string(r.countries().size() / 6) + " country groups");
      for (std::size_t g = 0; g + 6 <= r.countries().size(); g += 6) {
        int from = std::stoi(r.countries().substr(g + 2, 2)), to = std::stoi(r.countries().substr(g + 4, 2));
        if (from < 30) seen.insert("year before 1930");
        if (to > 89) seen.insert("year after 1989");
        if (from == to) seen.insert("one year");
      }
      if (r.sources().empty()) seen.insert("empty sources field");
      if (r.sources() == "*") seen.insert("sources field * alone");
      if (first && !r.Continues()) seen.insert("entry of one record");
      if (first && r.Continues()) {
        // Record k + n - 1 is the last one counted so far, and the count grows while that one
        // continues. With marks "*", "*" and none, n goes from 1 to 2 to 3 and stops.
        std::size_t n = 1;
        while (k + n < recs.size() && recs[k + n - 1].Continues()) ++n;
        seen.insert("entry of " + std::to_string(n) + " records");
      }
      // Not examined here, since ExpectWellFormed is where the grammar is checked.
      std::string error;
      for (const Citation& c : ParseSources(r.sources(), &error)) {
        if (c.pages.empty()) seen.insert("()");
        if (HasShape(c.issue, "~#/~#/##")) seen.insert("issue d/m/yy");
        if (HasShape(c.issue, "~#/19##")) seen.insert("issue m/yyyy");
        if (IsSeasonYear(c.issue)) seen.insert("issue season yyyy");
        if (c.issue.find(' ') != std::string::npos) seen.insert("issue with a blank");
        std::vector<std::string> items = PageItems(c.pages);
        if (items.size() > 1) seen.insert("several page items");
        for (const std::string& item : items) {
          // A range is shortened when fewer characters follow the dash than precede it: "123-25"
          // has 2 against 3, while "123-125" has 3 against 3 and is full.
          std::size_t dash = item.find('-');
          if (dash == std::string::npos) {
            seen.insert("single page");
          } else if (item.size() - dash - 1 < dash) {
            seen.insert("shortened range");
          } else {
            seen.insert("full range");
          }
        }
      }
    }
  }
  for (const char* construct :
       {"blank before a comma", "quoted field with a comma", "quoted field without a comma", "quoted sources field",
        "empty next name", "initial as next name", "empty least name", "initial as least name",
        "entry without countries", "1 country groups", "2 country groups", "3 country groups", "4 country groups",
        "year before 1930", "year after 1989", "one year", "empty sources field", "sources field * alone",
        "entry of one record", "entry of 2 records", "entry of 3 records", "()", "issue d/m/yy", "issue m/yyyy",
        "issue season yyyy", "issue with a blank", "several page items", "single page", "shortened range",
        "full range"}) {
    EXPECT_EQ(1u, seen.count(construct)) << construct;
  }
}

TEST(SourceTitles, AreThreeHundredEighteenShortPrintableLines) {
  std::ifstream in(QUORBIX_SOURCE_TITLES, std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<std::string> titles;
  // Only the LF is removed, so a line ending in CR and LF would keep its CR and fail the printable
  // check below.
  for (std::string line; std::getline(in, line);) titles.push_back(line);
  ASSERT_EQ(318u, titles.size());
  std::size_t periodicals = 0;
  std::map<std::string, int> first_words;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string& t = titles[i];
    EXPECT_GE(t.size(), 1u) << "title " << i + 1;
    EXPECT_LE(t.size(), 68u) << "title " << i + 1 << ": " << t;
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](char c) { return c >= ' ' && c <= '~'; }))
        << "title " << i + 1 << ": " << t;
    EXPECT_NE(' ', t.front()) << "title " << i + 1 << " begins with the words a user types";
    periodicals += t.find(':') == std::string::npos ? 1 : 0;
    // With neither a blank nor a comma in the title, find_first_of gives npos and the whole title
    // counts as its first word.
    ++first_words[t.substr(0, t.find_first_of(" ,"))];
  }
  EXPECT_EQ(318u, std::set<std::string>(titles.begin(), titles.end()).size()) << "titles are distinct";
  // Integer division makes the limits 79 and 159. A title counts as a periodical when it has no
  // colon.
  EXPECT_GE(periodicals, 318u / 4) << "periodicals, whose citations carry issues, are a good share";
  EXPECT_LE(periodicals, 318u / 2);
  EXPECT_GE(first_words["Maritime"], 3) << "several titles share their leading letters";
  EXPECT_GE(first_words["Board"], 3);
}

}  // namespace
