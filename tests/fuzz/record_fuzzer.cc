// Fuzzes the data channel, the line scans and the entry printer with one data file of
// arbitrary bytes.
//
// Pass 1 reads every record through the program's DataChannel (a real file, its buffer) and,
// side by side, through a plain byte-at-a-time reader of the record grammar kept here; both
// must give the same five fields for every record and fail at the same record.
// Pass 2 reads the same records again, taking every one it can as a peeked line (the fast path
// of the scans, which pass over lines that cannot match): its views, its length and whether it
// holds one of a few byte pairs must agree with the plain reader and with the line's own bytes,
// and the first of the lines peeked in one pass with the line peeked alone; now and then lines
// are passed over in one of the pass's modes, and the reading goes on after them.
// Pass 3 runs ScanLine and ScanLines from every line start, and Pass 4 a pass over lines in
// every mode (the pairs anywhere, in each field or none, quoted records, entries, a start, a
// first-field test whose answers rest on whole fields or on their first bytes, checks), each
// in every processor form the machine runs and through the entry points the program calls, on
// a copy of the bytes that ends at a page no one may read: every form must answer what the
// slow references (database/test_line_scan_reference.h) answer, and every record passed over
// must be one the plain reader reads there and that cannot matter by the mode's rules.
// Pass 5 prints every entry of the file through the menu's sink to an Output over a
// ScriptedTerminal and a RecordingPrinter, as the scans do.
// Passes 1 and 2 run with full 64 KB reads (on the input repeated past one block, too) and with
// reads of a few bytes. A file that ends inside a record may only end a pass with Failure(62)
// "Input past end of file"; anything else, and any sanitizer report, is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/screen_model.h"
#include "database/entry_printer.h"
#include "database/line_scan.h"
#include "database/test_line_scan_reference.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "database/test_data_dir.h"
#include "doubles/guarded_bytes.h"
#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "screen/console.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/screen_sink.h"

namespace {

constexpr int kInputPastEnd = 62;

// The record grammar read one byte at a time from memory: blanks, tabs and lone line feeds
// before a field; a quoted field up to the next quote, then anything up to the comma or line
// end; an unquoted field up to a comma or carriage return, bytes 0 and lone line feeds dropped,
// trailing blanks removed. Byte 26 ends the file.
class PlainReader {
 public:
  explicit PlainReader(std::string_view bytes) : bytes_(bytes) {}

  bool AtEnd() const { return Peek() < 0; }
  std::size_t pos() const { return pos_; }

  // The next record, or nullopt where the file ends where a field should begin.
  std::optional<database::Record> Read() {
    database::Record r;
    for (std::string* field : {&r.surname, &r.next_name, &r.least_name, &r.countries, &r.sources}) {
      if (!ReadField(field)) return std::nullopt;
    }
    return r;
  }

 private:
  int Peek() const {
    if (pos_ >= bytes_.size()) return -1;
    const uint8_t c = static_cast<uint8_t>(bytes_[pos_]);
    return c == 26 ? -1 : c;
  }
  void Take() { ++pos_; }
  void DropLineFeed() {
    Take();
    if (Peek() == '\r') Take();
  }
  void TakeLineEnd() {
    Take();
    if (Peek() == '\n') Take();
  }

  bool ReadField(std::string* out) {
    out->clear();
    for (;;) {
      const int c = Peek();
      if (c == ' ' || c == '\t') {
        Take();
      } else if (c == '\n') {
        DropLineFeed();
      } else {
        break;
      }
    }
    const int first = Peek();
    if (first < 0) return false;
    if (first == ',') {
      Take();
      return true;
    }
    if (first == '\r') {
      TakeLineEnd();
      return true;
    }
    if (first == '"') {
      Take();
      for (;;) {
        const int c = Peek();
        if (c < 0) return true;
        Take();
        if (c == '"') break;
        out->push_back(static_cast<char>(c));
      }
      for (;;) {
        const int c = Peek();
        if (c < 0) return true;
        if (c == ',') {
          Take();
          return true;
        }
        if (c == '\r') {
          TakeLineEnd();
          return true;
        }
        if (c == '\n') {
          DropLineFeed();
        } else {
          Take();
        }
      }
    }
    for (;;) {
      const int c = Peek();
      if (c < 0) break;
      if (c == ',') {
        Take();
        break;
      }
      if (c == '\r') {
        TakeLineEnd();
        break;
      }
      if (c == '\n') {
        DropLineFeed();
        continue;
      }
      Take();
      if (c != 0) out->push_back(static_cast<char>(c));
    }
    while (!out->empty() && out->back() == ' ') out->pop_back();
    return true;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

[[noreturn]] void Finding(const char* what, long record) {
  std::fprintf(stderr, "record_fuzzer: %s (record %ld)\n", what, record);
  std::abort();
}

bool SameRecord(const database::Record& a, const database::Record& b) {
  return a.surname == b.surname && a.next_name == b.next_name && a.least_name == b.least_name &&
         a.countries == b.countries && a.sources == b.sources;
}

// What every input shares: one data directory (drive T:) and the tables with the real titles.
struct Bench {
  database::TestDataDir dir;
  database::Tables tables;
};

void ComparePlainReader(Bench& bench, std::string_view bytes, std::size_t block) {
  database::DataChannel data;
  data.SetBlockSize(block);
  data.Open(bench.dir.files(), "T:DATA");
  PlainReader plain(bytes);
  database::Record record;
  for (long n = 0;; ++n) {
    if (data.AtEnd() != plain.AtEnd()) Finding("the readers disagree about the end", n);
    if (data.AtEnd()) return;
    std::optional<database::Record> expected = plain.Read();
    try {
      data.Read(&record);
    } catch (const platform::Failure& failure) {
      if (failure.code != kInputPastEnd) Finding("a failure other than 62", n);
      if (expected) Finding("the data channel failed where the plain reader did not", n);
      return;
    }
    if (!expected) Finding("the plain reader failed where the data channel did not", n);
    if (!SameRecord(record, *expected)) Finding("the readers give different fields", n);
  }
}

// A first-field test the input steers: a field holding its third byte (or a "9") is not
// passable.
database::FieldAnswer WithoutByte(const void* context, std::string_view field) {
  return field.find(*static_cast<const char*>(context)) == std::string_view::npos;
}

// A first-field test whose answer rests on a field's bytes up to its first digit, as the
// phonetic search's rests on the letters it coded: not passable when that digit is the third
// byte of the input (or a "9"); a field without a digit is passable.
database::FieldAnswer FirstDigitNotByte(const void* context, std::string_view field) {
  const std::size_t digit = field.find_first_of("0123456789");
  if (digit == std::string_view::npos) return true;
  return {field[digit] != *static_cast<const char*>(context), digit + 1};
}

void ComparePeekedLines(Bench& bench, std::string_view bytes, std::size_t block) {
  // Pairs from the input's own first bytes, so that the fuzzer can steer them, and two fixed.
  database::BytePairs pairs;
  pairs.Add('F', 'R');
  pairs.Add('A', 'B');
  if (bytes.size() >= 2) pairs.Add(bytes[0], bytes[1]);
  database::DataChannel data;
  data.SetBlockSize(block);
  data.Open(bench.dir.files(), "T:DATA");
  PlainReader plain(bytes);
  database::Record record;
  database::LineRecord line;
  const char refused = bytes.size() >= 3 ? bytes[2] : '9';
  const database::FieldTest test{WithoutByte, &refused};
  for (long n = 0; !data.AtEnd(); ++n) {
    if (n % 3 == 2) {
      // Now and then a pass over lines with the first-field test: never more lines than the
      // plain form passes over in the whole rest of the file, and the channel then stands
      // where the plain reader stands after as many records (what follows is compared as
      // before).
      database::LinePass pass;
      pass.pairs = pairs;
      pass.most = 8;
      const int mode = static_cast<int>(n / 3);
      if (mode % 2 == 0) pass.test = &test;
      pass.quoted = mode % 3 != 0;
      pass.entries = mode % 4 >= 2;
      pass.pair_field = mode % 6 - 1;
      const std::size_t most =
          database::LineScanForms().front().pass_lines(bytes.substr(plain.pos()), pass).units;
      const std::size_t passed = data.PassLines(pass).units;
      if (passed > most) Finding("a pass over the channel passed over too many units", n);
      for (std::size_t i = 0; i < passed; ++i) {
        for (;;) {
          const std::optional<database::Record> unit = plain.Read();
          if (!unit) Finding("a pass over the channel passed over no record", n);
          if (!pass.entries || !unit->Continues()) break;
        }
      }
      if (passed > 0) continue;
    }
    const std::size_t start = plain.pos();
    std::optional<database::Record> expected = plain.Read();
    // The lines peeked in one pass begin with the line peeked alone.
    database::LineRecord batch[8];
    const std::size_t peeked = data.PeekLines(pairs, batch, 8);
    const bool alone = data.PeekLine(pairs, &line);
    if ((peeked > 0) != alone) Finding("peeking one line and several disagree", n);
    if (alone && (batch[0].length != line.length || batch[0].facts.end != line.facts.end ||
                  batch[0].facts.commas != line.facts.commas ||
                  batch[0].facts.pair != line.facts.pair)) {
      Finding("a line peeked in a pass differs from the line peeked alone", n);
    }
    if (!alone) {
      try {
        data.Read(&record);
      } catch (const platform::Failure&) {
        return;  // pass 1 has compared the failures
      }
      continue;
    }
    if (!expected) Finding("a line was peeked where the plain reader failed", n);
    const database::Record& want = *expected;
    if (line.field(0) != want.surname || line.field(1) != want.next_name ||
        line.field(2) != want.least_name || line.field(3) != want.countries ||
        line.field(4) != want.sources) {
      Finding("a peeked line gives other fields", n);
    }
    if (line.Continues() != want.Continues()) Finding("a peeked line is wrong about continuing", n);
    if (line.length != plain.pos() - start) Finding("a peeked line has another length", n);
    const std::string_view raw = bytes.substr(start, line.length);
    const std::string_view text = raw.substr(0, raw.find('\r'));
    bool pair = false;
    for (int k = 0; k < pairs.count(); ++k) {
      if (text.find(std::string{pairs.first(k), pairs.second(k)}) != std::string_view::npos) {
        pair = true;
      }
    }
    if (pair != line.pair()) Finding("a peeked line is wrong about its pairs", n);
    if (n % 2 == 0) {
      data.Skip(line);
      continue;
    }
    // Taken into the record storage, the line reads as the plain reader read it.
    data.Take(line, &record);
    if (record.surname != want.surname || record.next_name != want.next_name ||
        record.least_name != want.least_name || record.countries != want.countries ||
        record.sources != want.sources) {
      Finding("a line taken from its peek gives other fields", n);
    }
  }
}

// A check that allows one, two or three units in turn, and keeps what it allowed.
struct CountingCheck {
  std::vector<std::size_t> allowed;
  static std::size_t Before(void* context) {
    CountingCheck& check = *static_cast<CountingCheck*>(context);
    check.allowed.push_back(1 + check.allowed.size() % 3);
    return check.allowed.back();
  }
};

bool HoldsPair(std::string_view text, const database::BytePairs& pairs) {
  for (int k = 0; k < pairs.count(); ++k) {
    if (text.find(std::string{pairs.first(k), pairs.second(k)}) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The units a pass passed over, read again by the plain reader: each record must be there and
// be one that cannot matter by the pass's rules; the last must end where the pass ended.
void CheckPassedUnits(std::string_view bytes, const database::LinePass& pass, std::size_t units,
                      std::size_t end, long mode) {
  PlainReader plain(bytes);
  for (std::size_t u = 0; u < units; ++u) {
    for (;;) {
      const std::size_t start = plain.pos();
      const std::optional<database::Record> record = plain.Read();
      if (!record) Finding("a pass passed over bytes that hold no record", mode);
      const std::string_view raw = bytes.substr(start, plain.pos() - start);
      if (!raw.starts_with(pass.start)) Finding("a pass passed over a record without the start", mode);
      if (pass.test != nullptr && !pass.test->passable(pass.test->context, raw.substr(0, raw.find(',')))) {
        Finding("a pass passed over a first field its test refuses", mode);
      }
      const std::string* fields[] = {&record->surname, &record->next_name, &record->least_name,
                                     &record->countries, &record->sources};
      const std::string_view where = pass.pair_field == database::kWholeLine
                                         ? raw.substr(0, raw.rfind('\r'))
                                         : std::string_view(*fields[pass.pair_field]);
      if (HoldsPair(where, pass.pairs)) Finding("a pass passed over a record with a pair", mode);
      if (!pass.entries || !record->Continues()) break;
    }
  }
  if (plain.pos() != end) Finding("a pass ended elsewhere than its last record", mode);
}

// Every processor form this machine runs, and the one the program chose (the entry points
// ScanLine, ScanLines and PassLines themselves), the plain form first.
std::vector<database::LineScanForm> EveryForm() {
  std::vector<database::LineScanForm> forms = database::LineScanForms();
  forms.push_back({"chosen", database::ScanLine, database::ScanLines, database::PassLines});
  return forms;
}

// Every mode of the pass, every form, on the bytes ending at a guard page: each passes over
// what the slow reference passes over, with the same checks.
void ComparePasses(std::string_view input) {
  const doubles::GuardedBytes guarded(input);
  const std::string_view bytes = guarded.view();
  const char refused = bytes.size() >= 3 ? bytes[2] : '9';
  const database::FieldTest tests[] = {{WithoutByte, &refused}, {FirstDigitNotByte, &refused}};
  const std::vector<database::LineScanForm> forms = EveryForm();
  for (long mode = 0; mode < 7 * 2 * 2 * 3 * 2 * 2; ++mode) {
    database::LinePass pass;
    // The pairs anywhere, in each field, or none at all (then many units before a check).
    const bool paired = mode % 7 < 6;
    if (paired) {
      pass.pairs.Add('F', 'R');
      if (bytes.size() >= 2) pass.pairs.Add(bytes[0], bytes[1]);
      pass.pair_field = static_cast<int>(mode % 7) - 1;
    }
    pass.quoted = (mode / 7) % 2 != 0;
    pass.entries = (mode / 14) % 2 != 0;
    if ((mode / 28) % 3 != 0) pass.test = &tests[(mode / 28) % 3 - 1];
    if ((mode / 84) % 2 != 0) pass.start = bytes.substr(0, std::min<std::size_t>(2, bytes.size()));
    const bool checked = (mode / 168) % 2 != 0;
    pass.most = paired ? 2 : 64;
    CountingCheck reference_check;
    if (checked) pass.check = {CountingCheck::Before, &reference_check};
    const database::Passed want = database::reference::PassLines(bytes, pass);
    database::Passed first{};
    std::vector<std::size_t> first_allowed;
    for (std::size_t f = 0; f < forms.size(); ++f) {
      CountingCheck check;
      if (checked) pass.check = {CountingCheck::Before, &check};
      const database::Passed passed = forms[f].pass_lines(bytes, pass);
      if (passed.bytes != want.bytes || passed.units != want.units ||
          check.allowed != reference_check.allowed) {
        std::fprintf(stderr, "form %s, mode %ld: %zu bytes, %zu units; the reference %zu, %zu\n",
                     forms[f].name, mode, passed.bytes, passed.units, want.bytes, want.units);
        Finding("a pass over lines differs from the slow reference", mode);
      }
      if (f == 0) {
        first = passed;
        first_allowed = check.allowed;
        std::size_t units = passed.units;  // all of them, over the checks
        if (!check.allowed.empty()) {
          units += pass.most;
          for (std::size_t i = 0; i + 1 < check.allowed.size(); ++i) units += check.allowed[i];
        }
        CheckPassedUnits(bytes, pass, units, passed.bytes, mode);
      } else if (passed.bytes != first.bytes || passed.units != first.units ||
                 check.allowed != first_allowed) {
        std::fprintf(stderr, "form %s, mode %ld\n", forms[f].name, mode);
        Finding("the processor forms pass over different lines", mode);
      }
    }
  }
}

// ScanLine and ScanLines in every form from every line start (up to a few hundred), on the bytes
// ending at a guard page: each finds what the slow reference finds.
void CompareScans(std::string_view input) {
  const doubles::GuardedBytes guarded(input);
  const std::string_view bytes = guarded.view();
  database::BytePairs pairs;
  pairs.Add('F', 'R');
  pairs.Add('A', 'B');
  if (bytes.size() >= 2) pairs.Add(bytes[0], bytes[1]);
  const std::vector<database::LineScanForm> forms = EveryForm();
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < bytes.size() && starts.size() < 300; ++i) {
    if ((bytes[i] == '\r' || bytes[i] == '\n') && i + 1 < bytes.size() &&
        i + 1 != starts.back()) {
      starts.push_back(i + 1);
    }
  }
  starts.push_back(bytes.size());  // nothing at all, right at the guard page
  database::LineSpan want_spans[64];
  database::LineSpan spans[64];
  for (std::size_t s = 0; s < starts.size(); ++s) {
    const std::string_view from = bytes.substr(starts[s]);
    database::LineFacts want;
    const bool decided = database::reference::ScanLine(from, pairs, &want);
    const std::size_t most = s < 8 ? 64 : 3;  // long runs from the first starts only
    const std::size_t want_count = database::reference::ScanLines(from, pairs, most, want_spans);
    for (const database::LineScanForm& form : forms) {
      database::LineFacts got;
      if (form.scan_line(from, pairs, &got) != decided) {
        std::fprintf(stderr, "form %s at %zu\n", form.name, starts[s]);
        Finding("a line scan decides otherwise than the slow reference", static_cast<long>(s));
      }
      if (decided && (got.end != want.end || got.commas != want.commas || got.pair != want.pair)) {
        std::fprintf(stderr, "form %s at %zu\n", form.name, starts[s]);
        Finding("a line scan finds other facts than the slow reference", static_cast<long>(s));
      }
      const std::size_t count = form.scan_lines(from, pairs, most, spans);
      bool same = count == want_count;
      for (std::size_t i = 0; same && i < count; ++i) {
        same = spans[i].start == want_spans[i].start && spans[i].length == want_spans[i].length &&
               spans[i].facts.end == want_spans[i].facts.end &&
               spans[i].facts.commas == want_spans[i].facts.commas &&
               spans[i].facts.pair == want_spans[i].facts.pair;
      }
      if (!same) {
        std::fprintf(stderr, "form %s at %zu\n", form.name, starts[s]);
        Finding("a scan over lines finds other lines than the slow reference",
                static_cast<long>(s));
      }
    }
  }
}

void PrintEveryEntry(Bench& bench) {
  base::ScreenModel screen;
  doubles::ScriptedTerminal terminal;
  doubles::RecordingPrinter printer;
  screen::Console console(screen, terminal);
  screen::Output out(console, printer);
  out.switches().printer = true;  // no " more " prompt: the scans' output to the printer
  screen::StatusLine status(out);
  searches::ScreenSink sink(out, status);  // the lines as the menu sends them on
  database::EntryPrinter entry_printer(bench.tables);
  database::DataChannel data;
  data.Open(bench.dir.files(), "T:DATA");
  database::Record record;
  long entries = 0;
  try {
    while (!data.AtEnd()) {
      data.Read(&record);
      entry_printer.Print(data, record, sink);
      if (screen.row() < 1 || screen.row() > base::kRows || screen.col() < 1 ||
          screen.col() > base::kCols + 1) {
        Finding("the cursor left the screen", entries);
      }
      ++entries;
    }
  } catch (const platform::Failure& failure) {
    if (failure.code != kInputPastEnd) Finding("the entry printer failed other than with 62", entries);
    return;
  }
  // After whole entries every result line has reached the printer with its CR LF.
  const std::string all = printer.all();
  if (!all.empty() && (all.size() < 2 || all.compare(all.size() - 2, 2, "\r\n") != 0)) {
    Finding("the printer's last line has no line end", entries);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer calls this function again and again in one process; the directory and tables
  // are made once for the whole run, and the directory goes when the process exits.
  static Bench bench;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bench.dir.Write("DATA", bytes);
  // Full reads, and reads of a few bytes chosen by the input, which put the boundaries between
  // reads anywhere.
  const std::size_t small = bytes.empty() ? 1 : 1 + static_cast<uint8_t>(bytes.back()) % 61;
  for (std::size_t block : {platform::SequentialFile::kBufferSize, small}) {
    ComparePlainReader(bench, bytes, block);
    ComparePeekedLines(bench, bytes, block);
  }
  CompareScans(bytes);
  ComparePasses(bytes);
  // Now and then the input again and again, past the end of one full read, so that records
  // lie across the boundary of two 64 KB blocks.
  if (!bytes.empty() && bytes.size() < 4096 && bytes[0] % 8 == 0) {
    std::string repeated;
    while (repeated.size() <= platform::SequentialFile::kBufferSize) repeated += bytes;
    bench.dir.Write("DATA", repeated);
    ComparePlainReader(bench, repeated, platform::SequentialFile::kBufferSize);
    ComparePeekedLines(bench, repeated, platform::SequentialFile::kBufferSize);
    bench.dir.Write("DATA", bytes);
  }
  PrintEveryEntry(bench);
  return 0;
}
