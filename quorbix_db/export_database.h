// A database as a table of people: one CSV row an entry (the citations of all its records
// joined), the inverse of building one, so that a database can be edited as a table.
#ifndef QUORBIX_QUORBIX_DB_EXPORT_DATABASE_H_
#define QUORBIX_QUORBIX_DB_EXPORT_DATABASE_H_

#include <memory>
#include <ostream>
#include <string>

namespace database {
class Tables;
}

namespace dbtools {

// Writes the header row and one row per entry of the 155 data files of dir, in code order, as
// UTF-8 with CR LF. Returns the number of entries. A data file that is missing or cannot be
// read whole throws ToolError naming the file and the record.
long ExportDatabase(const database::Tables& tables, const std::string& dir, std::ostream& csv);

// The same entries as GEDCOM (quorbix_db/gedcom_writer.h): one person an entry, then the
// sources cited. Returns the number of entries; a database that cannot be read whole throws
// ToolError as ExportDatabase does.
long ExportGedcom(const database::Tables& tables, const std::string& dir, std::ostream& out);

// What an export writes: the table of people, or GEDCOM.
enum class ExportForm { kCsv, kGedcom };

// A file that a command writes where an export would, kept to the export's write safety:
// target is never a file it must not replace. "-" is standard output (written to
// standard_output). A FIFO or character device is written where it stands. A regular file, or
// the file a symbolic link names, is replaced in one step on Commit, inside the directory it
// was checked in, keeping its mode bits, owner and group; a missing one is made. A target that
// is (by identity) a data file of the database in dir or of its floppy disks, its HELP.DOC, a
// program (an executable file, the database's *.EXE, this tool itself), a file named like a
// data file in the database's directories, or a file named like a data file or HELP.DOC in any
// directory that holds a database (database::HoldsDatabase), by whatever path, link or mount,
// is refused when made, as is one that another program holds locked: ToolError with its
// message, ending ", nothing written". A target given up without Commit is left as it was,
// with no temporary file behind.
class ExportTarget {
 public:
  ExportTarget(const database::Tables& tables, const std::string& dir, const std::string& target,
               std::ostream& standard_output);
  ExportTarget(const ExportTarget&) = delete;
  ExportTarget& operator=(const ExportTarget&) = delete;
  ~ExportTarget();

  std::ostream& stream();
  // Standard output, a FIFO or a device: what was written has reached it already.
  bool written_in_place() const;
  // Writes what the stream holds and puts the file in place. A failure throws ToolError
  // ("cannot write TARGET: ..."), the target left as it was where it is not written in place.
  void Commit();

 private:
  struct Writer;
  std::string target_;
  std::ostream& standard_output_;
  std::unique_ptr<Writer> writer_;  // none for standard output
};

// ExportDatabase (or ExportGedcom) into an ExportTarget. Every failure leaves the target as it
// was and no temporary file behind, and throws ToolError with its message ("..., nothing
// written" where that holds).
long ExportDatabaseTo(const database::Tables& tables, const std::string& dir,
                      const std::string& target, std::ostream& standard_output,
                      ExportForm form = ExportForm::kCsv);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_EXPORT_DATABASE_H_
