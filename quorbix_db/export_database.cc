/*
 * Writes a whole database as CSV or GEDCOM to standard output or to a guarded target file.
 * ForEachEntry drives both forms: it reads the data files in code order and hands each entry to a
 * callback that formats it onto a stream. For a target other than standard output that stream ends
 * in a WriterBuffer, which passes blocks to the target's writer and holds back a write error until
 * ExportTarget::Commit. A caller must therefore call Commit after the last entry, or the target is
 * given up.
 */
#include "quorbix_db/export_database.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <streambuf>
#include <system_error>
#include <vector>

#include "base/cp437.h"
#include "database/database_guard.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "platform/executable_path.h"
#include "platform/write_target.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/csv.h"
#include "quorbix_db/entry_records.h"
#include "quorbix_db/gedcom_writer.h"
#include "quorbix_db/tool_error.h"

namespace dbtools {
namespace {

// The CSV's bytes in blocks to the target's writer; the first failure is kept for the caller
// (a stream only sets its bad bit).
class WriterBuffer : public std::streambuf {
 public:
  explicit WriterBuffer(platform::TargetWriter& writer) : writer_(writer) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  // Throws the first failure of a write, after writing what is buffered.
  void Finish() {
    sync();
    if (failure_) std::rethrow_exception(failure_);
  }

 protected:
  int_type overflow(int_type c) override {
    // Once sync succeeds the whole buffer is free again, so there is room for c below.
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    // After a failed write nothing more reaches the writer, so no later block can follow a gap.
    if (failure_) return -1;
    try {
      writer_.Write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
    } catch (...) {
      // The exception is kept rather than thrown because an ostream would swallow it. The export
      // runs on, and Finish raises it.
      failure_ = std::current_exception();
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return failure_ ? -1 : 0;
  }

 private:
  platform::TargetWriter& writer_;
  char buffer_[65536];
  std::exception_ptr failure_;
};

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // toupper is undefined for negative values, which a plain char above 127 can have, hence the
  // cast.
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".EXE";
}

// What an export must never write over: the database of dir, its programs and this tool.
platform::WriteGuard ExportGuard(const database::Tables& tables, const std::string& dir) {
  platform::WriteGuard guard;
  database::GuardDatabase(tables, dir, &guard);
  std::error_code ec;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir, ec)) {
    if (EndsWithExe(e.path().filename().string())) guard.ProtectFile(e.path().string());
  }
  guard.ProtectFile(platform::RunningExecutablePath());
  guard.RefuseExecutables();
  return guard;
}

// Hands each entry of the 155 data files of dir, in code order, to on_entry with its file code
// and the ordinal of its first record in the file (from 1). Returns the number of entries.
template <typename OnEntry>
long ForEachEntry(const database::Tables& tables, const std::string& dir, OnEntry on_entry) {
  DatabaseDir db(dir);
  database::Record record;
  Entry entry;
  long entries = 0;
  for (int i = 0; i < database::kFileCount; ++i) {
    const std::string& code = tables.FileCode(i);
    // Counts the records of the entries already handed on, so an entry begins at number + 1:
    // entries of 1, 3 and 1 records get the ordinals 1, 2 and 5.
    long number = 0;
    try {
      db.Open(code);
      int records = 0;
      while (ReadEntry(db.data(), &record, &entry, &records)) {
        on_entry(code, number + 1, entry);
        number += records;
        ++entries;
      }
    } catch (const platform::Failure& failure) {
      // number moves only after a whole entry, so a failure inside a continued entry names the
      // last record before that entry. The first bad file ends the export.
      throw ToolError(code + (number > 0 ? " after record " + std::to_string(number) : "") +
                      ": " + failure.message + " (quorbix-db check tells more)");
    }
    db.data().Close();
  }
  return entries;
}

}  // namespace

long ExportDatabase(const database::Tables& tables, const std::string& dir, std::ostream& csv) {
  csv << kCsvHeader << "\r\n";
  // Made once at full size, since the callback assigns by index and reuses the strings for each
  // row.
  std::vector<std::string> fields(5);
  return ForEachEntry(tables, dir, [&](const std::string&, long, const Entry& entry) {
    fields[0] = base::Cp437ToUtf8(entry.surname);
    fields[1] = base::Cp437ToUtf8(entry.next_name);
    fields[2] = base::Cp437ToUtf8(entry.least_name);
    fields[3] = base::Cp437ToUtf8(entry.countries);
    fields[4] = base::Cp437ToUtf8(entry.sources);
    csv << CsvLine(fields);
  });
}

long ExportGedcom(const database::Tables& tables, const std::string& dir, std::ostream& out) {
  // The constructor already writes the GEDCOM header, so it must come before any person.
  GedcomWriter gedcom(tables, out);
  const long entries =
      ForEachEntry(tables, dir, [&](const std::string& code, long first, const Entry& entry) {
        gedcom.Person({code, first, entry.surname, entry.next_name, entry.least_name,
                       entry.countries, entry.sources});
      });
  // The source records can only follow the last person, because the writer collects the codes
  // cited while it writes the people.
  gedcom.Finish();
  return entries;
}

// The writer and its buffer of a target that is not standard output.
struct ExportTarget::Writer {
  explicit Writer(platform::WriteTarget opened)
      : writer(std::move(opened)), buffer(writer), stream(&buffer) {}
  platform::TargetWriter writer;
  WriterBuffer buffer;
  std::ostream stream;
};

ExportTarget::ExportTarget(const database::Tables& tables, const std::string& dir,
                           const std::string& target, std::ostream& standard_output)
    : target_(target), standard_output_(standard_output) {
  // writer_ stays null for standard output, and the other methods test it to tell the two cases
  // apart.
  if (target == "-") return;
  try {
    writer_ = std::make_unique<Writer>(platform::OpenForWriting(
        target, ExportGuard(tables, dir), /*readable=*/false, platform::Streams::kWritten));
  } catch (const platform::WriteRefused&) {
    throw ToolError(target + " is a file of the database in " + dir +
                    ", of another database or a program, not replaced, nothing written");
  } catch (const platform::Failure& failure) {
    throw ToolError(
        "cannot write " + target + ": " +
        (failure.code == platform::kFileAlreadyOpen ? std::string("in use by another program")
                                                    : failure.message) +
        ", nothing written");
  }
}

// Defined here because unique_ptr needs the complete Writer to delete it, and the header only
// declares that type.
ExportTarget::~ExportTarget() = default;

std::ostream& ExportTarget::stream() { return writer_ ? writer_->stream : standard_output_; }

bool ExportTarget::written_in_place() const {
  return !writer_ || writer_->writer.target().stream;
}

void ExportTarget::Commit() {
  if (!writer_) return;
  try {
    // Finish comes first: it writes the last partial block and throws any earlier write error, so
    // that a truncated export is never put in place.
    writer_->buffer.Finish();
    writer_->writer.Commit();
  } catch (const platform::Failure& failure) {
    throw ToolError("cannot write " + target_ + ": " + failure.message +
                    (written_in_place() ? "" : ", nothing written"));
  }
}

long ExportDatabaseTo(const database::Tables& tables, const std::string& dir,
                      const std::string& target, std::ostream& standard_output,
                      ExportForm form) {
  // The target is checked and opened before any data file is read, so a refused one fails at once.
  // This and Commit stay outside the try because their messages already say whether anything was
  // written.
  ExportTarget out(tables, dir, target, standard_output);
  long entries = 0;
  try {
    entries = form == ExportForm::kGedcom ? ExportGedcom(tables, dir, out.stream())
                                          : ExportDatabase(tables, dir, out.stream());
  } catch (const ToolError& e) {
    throw ToolError(std::string(e.what()) + (out.written_in_place() ? "" : ", nothing written"));
  }
  out.Commit();
  return entries;
}

}  // namespace dbtools
