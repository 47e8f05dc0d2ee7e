// People of the database as GEDCOM 5.5.1 in UTF-8, the form family-tree programs read: a header
// naming the program, one individual record a person with a residence event for each of its
// country groups and a citation for each of its citations, then one source record for each
// source cited, then the trailer.
//
//   0 @IVAR12@ INDI                       the file code and the ordinal of the entry's first
//   1 NAME TAVIN /VARLOW/                 record in its file, from 1
//   2 GIVN TAVIN
//   2 SURN VARLOW
//   1 RESI
//   2 DATE FROM 1986 TO 1989              "1986" for one year
//   2 PLAC Laos
//   1 SOUR @SAB@
//   2 PAGE 2/3/81, 207-15                 the issue and the page list, either left out when empty
//   ...
//   0 @SAB@ SOUR
//   1 TITL <the source's title>
//   0 TRLR
//
// A value too long for one line goes on in CONC lines, split between two letters that are not
// blanks (a reader may drop blanks at the ends of a line) and never inside a character.
#ifndef QUORBIX_QUORBIX_DB_GEDCOM_WRITER_H_
#define QUORBIX_QUORBIX_DB_GEDCOM_WRITER_H_

#include <ostream>
#include <bitset>
#include <string>
#include <string_view>

namespace database {
class Tables;
}

namespace dbtools {

// One person as the data files hold it, in code page 437: where its entry begins and its
// fields. sources holds the citations of all its records, continuation marks left out or not.
struct GedcomPerson {
  std::string_view file_code;
  long first_record = 0;  // the ordinal of the entry's first record in its file, from 1
  std::string_view surname;
  std::string_view next_name;
  std::string_view least_name;
  std::string_view countries;
  std::string_view sources;
};

// The identifier of a person's individual record, without its "@"s: "IVAR12". The same person
// gets the same identifier from every command.
std::string GedcomPersonId(std::string_view file_code, long first_record);

// Writes the header when made, each person as it is given, and the source records and the
// trailer on Finish. Holds nothing of a person once written, only the codes of the sources
// cited, so that its memory does not grow with the people.
class GedcomWriter {
 public:
  GedcomWriter(const database::Tables& tables, std::ostream& out);
  GedcomWriter(const GedcomWriter&) = delete;
  GedcomWriter& operator=(const GedcomWriter&) = delete;

  void Person(const GedcomPerson& person);
  // The same in pieces, for a person whose records come one by one: its names and countries
  // (person.sources left aside), then the citations of each sources field in turn.
  void BeginPerson(const GedcomPerson& person);
  void Citations(std::string_view sources);
  // The source records of every source cited, in code order, then the trailer.
  void Finish();

  // The longest value a line carries before the rest goes on in CONC lines, in bytes.
  static constexpr std::size_t kLineValue = 200;

 private:
  void Line(int level, std::string_view tag, std::string_view utf8);

  const database::Tables& tables_;
  std::ostream& out_;
  std::bitset<26 * 26> cited_;  // the source codes cited, AA first
  // The lines of the record being written, and its values, kept for their room.
  std::string text_;
  std::string value_;
  std::string given_;
  std::string surname_;
};

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_GEDCOM_WRITER_H_
