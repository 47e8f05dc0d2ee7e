// What a search gives, in order, to whoever runs it: each data file it starts, the lines that
// belong to no entry, each entry in pieces as it is read and printed, then its totals. The
// search never draws its own end and never waits for a key but through the sink's poll and the
// data files' disk prompter: the menu's sink pages the lines on the screen, printer and output
// file, the database tool's sinks write text or JSON as the pieces arrive.
//
// An entry arrives as EntryBegins (its first record and what it was found for), then for each
// of its records, first to last, EntryRecord and the result lines made of it (EntryLine: the
// name and country lines after the first record, the citation lines after each), then the total
// line and EntryEnds (its pages). The source extraction tells its entry's records, then its one
// line, with the citations of the chosen sources (ChosenCitation) after it or beside the pieces
// of it that hold them, then EntryEnds. A line may come in pieces (EntryLinePiece, then the
// EntryLine that ends it) where it is too long to be held. No piece needs the ones before it
// kept: a sink that holds nothing of an entry between pieces stays small whatever the entry's
// size.
#ifndef QUORBIX_SEARCHES_ANSWER_SINK_H_
#define QUORBIX_SEARCHES_ANSWER_SINK_H_

#include <string>
#include <string_view>

#include "database/entry_printer.h"
#include "database/record_reader.h"

namespace searches {

struct CountryTotals;

// What the status line shows for each file of a scan.
enum class ScanDisplay {
  kProgress,  // " percent completed: ##.# " of all the files
  kFileCode,  // " searching file XXX "
};

// A data file a search starts reading.
struct ScannedFile {
  int index = 0;               // 0 to 154, into the file codes
  std::string_view code;       // its file code
  ScanDisplay display = ScanDisplay::kProgress;
};

// How an entry ends.
struct EntryEnd {
  int pages = 0;  // the pages its citations count, as its total line shows; 0 where not printed
};

// What a search counted, told once at its end.
struct SearchTotals {
  int listed = 0;   // entries printed or persons listed
  long pages = 0;   // the pages of the entries printed
  const CountryTotals* country = nullptr;  // the country search's counts; null for the others
};

// The entry printer's pieces (database::EntryLines: EntryRecord, EntryLine) are a sink's too.
class AnswerSink : public database::EntryLines {
 public:
  ~AnswerSink() override = default;

  // The search begins reading a data file (its disk, in a floppy configuration, is in).
  virtual void FileStarted(const ScannedFile& file) = 0;
  // What the search is doing, for the status line: the name search's " searching for ... ".
  virtual void Status(std::string_view message) = 0;
  // A result line that belongs to no entry: a heading, an empty line, a "not found: " line.
  virtual void Line(std::string_view line) = 0;

  // An entry found: first is its first record (names, countries); request is what it was found
  // for: the requested name's slot (name search) or the position of the first request whose
  // years it matched (country search), from 1; 0 for the source extraction. Its records and
  // lines follow (EntryRecord, EntryLine), then EntryEnds.
  virtual void EntryBegins(const database::Record& first, int request) = 0;
  // The first part of a result line of the entry, a part of it or the next: the line goes on
  // with the next piece and ends with the next EntryLine, whose text is its last part.
  virtual void EntryLinePiece(std::string_view piece) = 0;
  // The source extraction: a citation of the first (source 0) or the second chosen source
  // (source 1) that the entry holds, whole and as it stands in its sources field
  // ("AB2/3/81()"); those of the first source come first, each source's in field order.
  virtual void ChosenCitation(int source, std::string_view citation) = 0;
  virtual void EntryEnds(const EntryEnd& end) = 0;

  // A person listed on one screen line (the phonetic and leading-letters searches): the last
  // record of the entry and its line, which goes to the screen alone.
  virtual void Listed(const database::Record& last, std::string_view line) = 0;

  // The search's counts, after its last answer.
  virtual void Totals(const SearchTotals& totals) = 0;

  // The stop question of the scans: called before each record a scan reads or passes over. It
  // may end the search by throwing (the user said to stop). Only every so many polls may ask
  // anyone: QuietPolls says how many of the coming ones will not, so that a scan may pass over
  // as many records after the one just polled and account for them with TakeQuietPolls.
  virtual void Poll() = 0;
  virtual int QuietPolls() const = 0;
  virtual void TakeQuietPolls(int n) = 0;  // n no more than QuietPolls()
};

// The line of a person listed: surname, three blanks, next name, two blanks, least name; into
// *line, whose room is kept.
inline void ListedLine(const database::Record& record, std::string* line) {
  line->assign(record.surname);
  line->append("   ");
  line->append(record.next_name);
  line->append("  ");
  line->append(record.least_name);
}

}  // namespace searches

#endif  // QUORBIX_SEARCHES_ANSWER_SINK_H_
