// The commands of quorbix-db, each a handler that takes its words and does its steps, and
// RunCommand, which answers --help and --version, picks the handler and turns what fails into
// the exit status.
#include "quorbix_db/commands.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "base/cp437.h"
#include "database/database_guard.h"
#include "database/disk_volumes.h"
#include "database/tables.h"
#include "platform/directory_tree.h"
#include "platform/errors.h"
#include "platform/held_directory.h"
#include "quorbix_db/arguments.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/check_database.h"
#include "quorbix_db/database_stats.h"
#include "quorbix_db/export_database.h"
#include "quorbix_db/floppy_disks.h"
#include "quorbix_db/progress_bar.h"
#include "quorbix_db/reference_lookup.h"
#include "quorbix_db/request_words.h"
#include "quorbix_db/script_searches.h"
#include "quorbix_db/tool_error.h"
#include "quorbix_db/usage_texts.h"
#include "quorbix_db/year_chart_svg.h"

#ifndef QUORBIX_VERSION
#error "the build defines QUORBIX_VERSION from the project's version"
#endif

namespace dbtools {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgramName = "Quorbix.EXE";
constexpr std::string_view kHelpDoc = "HELP.DOC";

// Reads the whole file into memory, in binary so that line ends reach the CSV reader unchanged. A
// file that cannot be opened is a ToolError, which RunCommand turns into kExitError.
std::string ReadCsvFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first of the candidates that exists.
std::optional<fs::path> FirstExisting(const std::vector<fs::path>& candidates) {
  // The order is the order of preference. With the error code passed in, a path that is missing or
  // cannot be looked at counts as absent instead of throwing.
  for (const fs::path& p : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

// Settles everything that can be refused before it writes: the target directory, the program
// files, then the whole CSV. Entries gather in a DatabaseBuild in memory, so a single fault among
// them leaves the directory as it was.
int Build(const std::vector<std::string>& args, const ToolHost& host, std::ostream& out,
          std::ostream& err) {
  const Arguments a(args, {"--force", "--translit", "--with-program"}, {"--program", "--help-doc"});
  a.Expect(2);
  const std::string& csv_path = a.operands()[0];
  const fs::path dir = a.operands()[1];

  std::error_code ec;
  // An early refusal, before the CSV is read. A directory that does not exist yet is fine, as it
  // is made further down; the test for emptiness is repeated there on the opened directory.
  if (fs::exists(dir, ec)) {
    if (!fs::is_directory(dir, ec)) throw ToolError(dir.string() + " is not a directory");
    if (!fs::is_empty(dir, ec) && !a.Has("--force")) {
      err << "quorbix-db: " << dir.string() << " is not empty (--force writes into it)\n";
      return kExitFaults;
    }
  }
  // Both stay empty without --with-program, and the values of --program and --help-doc are then
  // not looked at. An empty program skips the copying at the end.
  std::optional<fs::path> program;
  std::optional<fs::path> help_doc;
  if (a.Has("--with-program")) {
    const fs::path here = host.executable_dir;
    // Beside the tool in the build directory; under lib/quorbix and share/quorbix of the
    // prefix the tool is installed in.
    program = a.Value("--program")
                  ? fs::path(*a.Value("--program"))
                  : FirstExisting({here / kProgramName, here / ".." / "lib" / "quorbix" / kProgramName});
    help_doc = a.Value("--help-doc")
                   ? fs::path(*a.Value("--help-doc"))
                   : FirstExisting({here / kHelpDoc, here / "db" / kHelpDoc,
                                    here / ".." / "share" / "quorbix" / kHelpDoc});
    // A path given by option has not been tested by FirstExisting, so both ways of finding the
    // file are tested here, before anything is written.
    if (!program || !fs::is_regular_file(*program, ec)) {
      throw ToolError("the program " + std::string(kProgramName) +
                      " was not found (--program FILE names it)");
    }
    if (!help_doc || !fs::is_regular_file(*help_doc, ec)) {
      throw ToolError(std::string(kHelpDoc) + " was not found (--help-doc FILE names it)");
    }
  }

  const database::Tables tables;
  const std::string csv = ReadCsvFile(csv_path);
  // A fault of the table as a whole ends the build with one message, before the entries are read
  // one by one.
  if (const std::optional<std::string> fault = WholeTableFault(csv, csv_path)) {
    err << *fault << "\nquorbix-db: nothing written\n";
    return kExitFaults;
  }
  std::vector<std::string> faults;
  std::vector<std::string> notes;
  DatabaseBuild build(tables);
  CsvReading reading;
  reading.transliterate = a.Has("--translit");
  // Only the address is handed over, so notes has to outlive the reading below.
  reading.notes = &notes;
  // Faults are collected and not thrown, so one run names them all. The good entries still go into
  // the build, which is dropped unwritten if there was a fault.
  ForEachCsvEntry(
      tables, csv, &faults, [&](Entry&& entry) { build.Add(entry); }, reading);
  // Notes are printed but do not stop the build; only faults do.
  for (const std::string& n : notes) err << csv_path << ": " << n << "\n";
  if (!faults.empty()) {
    for (const std::string& f : faults) err << csv_path << ": " << f << "\n";
    err << "quorbix-db: " << faults.size() << (faults.size() == 1 ? " fault" : " faults")
        << ", nothing written\n";
    return kExitFaults;
  }
  // A directory that is already there is no error for this call, so it serves the new and the
  // existing target alike.
  fs::create_directories(dir, ec);
  ThrowOnFailure(ec, "make the directory", dir);
  // The directory found empty is the one written into: its path may reach another by now.
  platform::HeldDirectory held;
  try {
    held = platform::HeldDirectory::Open(dir.string());
    // Asks the opened directory, not the path. This refusal returns a status directly; a platform
    // failure becomes a ToolError that names the directory.
    if (!a.Has("--force") && !platform::EntriesOf(held).empty()) {
      err << "quorbix-db: " << dir.string() << " is not empty (--force writes into it)\n";
      return kExitFaults;
    }
  } catch (const platform::Failure& failure) {
    throw ToolError("cannot write into " + dir.string() + ": " + failure.message);
  }
  const std::size_t count = build.size();
  build.Write(held);
  if (program) {
    // copy_file takes paths and not an opened directory, so the copies go to the real path of the
    // directory the data files went into. If that path comes back empty, the one given is used.
    const std::string real = platform::RealPathOf(held);
    const fs::path into = real.empty() ? dir : fs::path(real);
    // program being set means help_doc is set too, since both passed the same test above. An older
    // copy is overwritten.
    fs::copy_file(*help_doc, into / kHelpDoc, fs::copy_options::overwrite_existing, ec);
    ThrowOnFailure(ec, "copy HELP.DOC into", dir);
    fs::copy_file(*program, into / kProgramName, fs::copy_options::overwrite_existing, ec);
    ThrowOnFailure(ec, "copy the program into", dir);
  }
  out << "wrote " << count << " entries into " << database::kFileCount << " data files in "
      << dir.string() << (program ? ", with HELP.DOC and the program" : "") << "\n";
  return kExitOk;
}

// No option means the hard disk, for which check compares no floppy capacity. Any value other than
// the two sizes is a usage error, so a mistyped size is not silently taken for the hard disk.
database::DiskType DiskTypeOption(const Arguments& a) {
  const std::optional<std::string> disks = a.Value("--disks");
  if (!disks) return database::DiskType::kHardDisk;
  if (*disks == "360") return database::DiskType::k360K;
  if (*disks == "720") return database::DiskType::k720K;
  throw UsageError("--disks takes 360 or 720");
}

// A missing path and one that cannot be looked at both count as no directory, because the error
// code is passed in and not examined.
void RequireDirectory(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw ToolError(dir + " is not a directory");
}

// A directory that holds no database (database::HoldsDatabase) is said to be none, in one line.
void RequireDatabase(const database::Tables& tables, const std::string& dir) {
  if (!database::HoldsDatabase(tables, dir)) {
    throw DatabaseFault(dir + " is not a database: it holds neither HELP.DOC nor a data file");
  }
}

// A command that reads the whole database needs every data file: a missing one, named, is
// a database that cannot be read whole, as check counts it.
void RequireEveryDataFile(const database::Tables& tables, const std::string& dir) {
  const DatabaseDir db(dir);
  std::vector<std::string> missing;
  for (int i = 0; i < database::kFileCount; ++i) {
    if (!db.Exists(tables.FileCode(i))) missing.push_back(tables.FileCode(i));
  }
  if (missing.empty()) return;
  // At least one name is in the list here, so the subtraction cannot wrap. With one file missing
  // the message reads "AAA data file missing, 1 breach"; with three, "AAA and 2 more data files
  // missing, 3 breaches". When all are missing it adds ": not a database".
  const std::size_t more = missing.size() - 1;
  throw DatabaseFault(
      dir + ": " + missing[0] +
      (more == 0 ? " data file missing" : " and " + std::to_string(more) + " more data files missing") +
      ", " + std::to_string(missing.size()) + (more == 0 ? " breach" : " breaches") +
      (missing.size() == static_cast<std::size_t>(database::kFileCount) ? ": not a database" : "") +
      " (quorbix-db check " + dir + " lists them)");
}

int Check(const std::vector<std::string>& args, std::ostream& out) {
  const Arguments a(args, {}, {"--disks"});
  a.Expect(1);
  const database::DiskType disk_type = DiskTypeOption(a);
  RequireDirectory(a.operands()[0]);
  const database::Tables tables;
  // Asks only for a database and not for every data file, unlike export, disks and stats: a
  // missing file is something the check itself reports and counts.
  RequireDatabase(tables, a.operands()[0]);
  const CheckTotals totals =
      CheckDatabase(tables, a.operands()[0], disk_type,
                    [&](const std::string& line) { out << base::Cp437ToUtf8(line) << "\n"; });
  out << CheckSummary(totals) << "\n";
  // Warnings do not change the status: a database with warnings only still gives kExitOk.
  return totals.breaches == 0 ? kExitOk : kExitFaults;
}

int Export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Arguments a(args, {"--gedcom"}, {});
  a.Expect(2);
  RequireDirectory(a.operands()[0]);
  RequireEveryDataFile(database::Tables(), a.operands()[0]);
  const std::string& target = a.operands()[1];
  long entries = 0;
  // Caught here to give kExitFaults; left to RunCommand, a plain ToolError would end as
  // kExitError.
  try {
    entries = ExportDatabaseTo(database::Tables(), a.operands()[0], target, out,
                               a.Has("--gedcom") ? ExportForm::kGedcom : ExportForm::kCsv);
  } catch (const ToolError& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitFaults;
  }
  // With "-" the entries themselves went to standard output, and this line would end up among
  // them.
  if (target != "-") out << "wrote " << entries << " entries into " << target << "\n";
  return kExitOk;
}

int Disks(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Arguments a(args, {"--force"}, {});
  a.Expect(2);
  RequireDirectory(a.operands()[0]);
  const database::Tables tables;
  RequireEveryDataFile(tables, a.operands()[0]);
  // Only ForeignContent is answered here; other failures go on to RunCommand. The disks are laid
  // out before their sizes are reported, so a set that does not fit still gets its report below.
  try {
    LayOutDisks(tables, a.operands()[0], a.operands()[1], a.Has("--force"));
  } catch (const ForeignContent& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitFaults;
  }
  const DatabaseDir db(a.operands()[0]);
  bool fit = true;
  // Lists the disks of each floppy type, not just the first that fails. Once fit is false it stays
  // false, so one overfull disk of either type decides the status.
  for (database::DiskType disk_type : database::kFloppyDiskTypes) {
    for (const DataDisk& disk : DataDisks(tables, db, disk_type)) {
      out << disk.name << ": " << disk.files.size() << " files, " << disk.bytes << " bytes, "
          << disk.allocated << " of " << disk.capacity << " bytes of the disk"
          << (disk.Fits() ? "" : ": does not fit") << "\n";
      fit = fit && disk.Fits();
    }
  }
  return fit ? kExitOk : kExitFaults;
}

int Stats(const std::vector<std::string>& args, const ToolHost& host, std::ostream& out,
          std::ostream& err) {
  const Arguments a(args, {}, {});
  a.Expect(1);
  const std::string& dir = a.operands()[0];
  RequireDirectory(dir);
  const database::Tables tables;
  // Comes before the test for every data file, so that a directory that is no database gets the
  // shorter message.
  RequireDatabase(tables, dir);
  RequireEveryDataFile(tables, dir);
  DatabaseStats stats;
  {
    // The block ends the bar's life before the report is written.
    ProgressBar bar(host.progress_terminal, err);
    try {
      stats = GatherStats(tables, dir,
                          [&](std::uintmax_t done, std::uintmax_t total) { bar.Show(done, total); });
    } catch (const ToolError& e) {
      // Puts a line break on the error stream ahead of the message RunCommand writes there. The
      // new exception type is what makes the status kExitFaults.
      err << "\n";
      throw DatabaseFault(e.what());
    }
  }
  out << StatsReport(stats);
  return kExitOk;
}

// The rows of a table of the program, tab-separated.
int PrintRows(const std::vector<TableRow>& rows, bool cp437, std::ostream& out) {
  for (const TableRow& row : rows) {
    // With --cp437 the stored bytes go out unchanged and lines end in "\r\n"; otherwise the text
    // is turned into UTF-8 with a plain "\n".
    if (cp437) {
      out << row.code << '\t' << row.text << "\r\n";
    } else {
      out << row.code << '\t' << base::Cp437ToUtf8(row.text) << '\n';
    }
  }
  return kExitOk;
}

int Listing(const std::vector<std::string>& args, std::ostream& out) {
  const Arguments a(args, {"--cp437"}, {});
  a.Expect(0);
  const database::Tables tables;
  // RunCommand sends only "countries" and "sources" here, so whatever is not the first is the
  // second.
  return PrintRows(args[0] == "countries" ? CountryRows(tables) : SourceRows(tables),
                   a.Has("--cp437"), out);
}

// The chart file of a country search, opened before the search so that a target the write
// safety refuses stops it before anything is printed.
std::optional<ExportTarget> ChartFile(const database::Tables& tables, const std::string& dir,
                                      const std::optional<std::string>& chart, std::ostream& out) {
  // An empty result means that no chart was asked for, and Search then skips the drawing.
  if (!chart) return std::nullopt;
  // Stands outside the try, so it reaches RunCommand as a usage error and not as a DatabaseFault.
  if (*chart == "-") throw UsageError("--chart writes a file: standard output has the answers");
  try {
    // Builds the target inside the optional, so it need be neither copied nor moved.
    return std::optional<ExportTarget>(std::in_place, tables, dir, *chart, out);
  } catch (const ToolError& e) {
    throw DatabaseFault(e.what());
  }
}

// The entry-year distribution the search counted, as the chart draws it.
YearChart ChartOf(const database::Tables& tables, const searches::CountryYears& first,
                  const searches::CountryTotals& totals) {
  YearChart chart;
  chart.country = base::Cp437ToUtf8(tables.CountryNameLookup(first.code));
  // Typed years of "7182" give 1971 and 1982. When none were typed, from and to keep their initial
  // values.
  if (!first.typed_years.empty()) {  // the two years as two digits each
    chart.from = "19" + first.typed_years.substr(0, 2);
    chart.to = "19" + first.typed_years.substr(2);
  }
  chart.counts = totals.slots;
  chart.records = totals.entry_count;
  return chart;
}

// Serves find, country and source, told apart by the first word. Options that exclude each other
// are refused first, then the directory is tested, and only then is the request read and the
// search run.
int Search(const std::vector<std::string>& args, std::ostream& out) {
  const bool country = args[0] == "country";
  // --chart is known only to the country search; the other two pass an empty list of options with
  // values.
  const Arguments a(args, {"--cp437", "--json", "--gedcom"},
                    country ? std::vector<std::string>{"--chart"} : std::vector<std::string>{});
  const std::vector<std::string>& operands = a.operands();
  // Two operands are the least that work: the first is the directory, and the rest, taken as the
  // request below, is then never empty.
  if (operands.size() < 2) throw UsageError("a search needs DIR and what to search for");
  const bool cp437 = a.Has("--cp437");
  const bool json = a.Has("--json");
  const bool gedcom = a.Has("--gedcom");
  if (cp437 && json) throw UsageError("--json answers in UTF-8: not with --cp437");
  if (gedcom && (cp437 || json)) {
    throw UsageError("--gedcom answers in GEDCOM: not with --cp437 or --json");
  }
  const std::string& dir = operands[0];
  RequireDirectory(dir);
  const std::vector<std::string> request(operands.begin() + 1, operands.end());
  const database::Tables tables;
  // The tests above leave at most one of the three options set, so the order of this chain decides
  // nothing.
  const AnswerForm form = gedcom ? AnswerForm::kGedcom
                          : json ? AnswerForm::kJson
                          : cp437 ? AnswerForm::kCp437
                                  : AnswerForm::kText;
  // The status tells whether any entry was found.
  const auto status = [](bool found) { return found ? kExitOk : kExitFaults; };
  try {
    if (args[0] == "find") {
      return status(FindNames(dir, tables, NameListOf(tables, request), form, out));
    }
    if (country) {
      const searches::CountryRequest countries = CountryRequestOf(tables, request);
      // The request is parsed first, so a faulty one ends the command before the chart's target is
      // opened.
      std::optional<ExportTarget> chart = ChartFile(tables, dir, a.Value("--chart"), out);
      const searches::CountryTotals totals = FindCountries(dir, tables, countries, form, out);
      if (chart) {
        // The chart takes its name and years from the first country of the request. It is written
        // after the search has ended and then committed; a search that throws leaves before the
        // commit.
        chart->stream() << YearChartSvg(ChartOf(tables, countries.countries.front(), totals));
        try {
          chart->Commit();
        } catch (const ToolError& e) {
          throw DatabaseFault(e.what());
        }
      }
      return status(totals.entries > 0);
    }
    // find and country have returned by now, so only source gets here: one word for the source and
    // at most one for the issue.
    if (request.size() > 2) throw UsageError("source takes SOURCE and at most one ISSUE");
    return status(ExtractSource(dir, tables, SourceRequestOf(tables, request), form, out));
  } catch (const platform::Failure& e) {
    // The searches read the directory as a drive of their own, whose letter means nothing here.
    std::string where = e.where;
    // Drops the drive letter and its colon, so "C:AAA" is shown as "AAA". A place of two
    // characters or fewer is left as it is.
    if (where.size() > 2 && where[1] == ':') where.erase(0, 2);
    throw DatabaseFault(e.message + (where.empty() ? "" : ": " + where) + " (quorbix-db check " +
                        dir + " tells more)");
  }
}

// Returns a pointer to the table's own element, not a copy, or nullptr for a word that is no
// command, the empty one included.
const CommandHelp* HelpOf(std::string_view command) {
  for (const CommandHelp& help : kCommandHelp) {
    if (help.name == command) return &help;
  }
  return nullptr;
}

}  // namespace

// The version and the help texts are answered before any handler runs, so they need no valid
// operands. Everything thrown by a handler as a standard exception ends here as one message on err
// and a status.
int RunCommand(const std::vector<std::string>& args, const ToolHost& host, std::ostream& out,
               std::ostream& err) {
  // Without arguments the command is empty. It matches nothing below and ends as the usage error
  // "no command".
  const std::string command = args.empty() ? "" : args[0];
  if (command == "--version") {
    out << "quorbix-db " << QUORBIX_VERSION << "\n";
    return kExitOk;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    // "quorbix-db help build" as "quorbix-db build --help"; "help -h" is help's own help, the
    // usage.
    const bool asks_usage = args.size() == 2 && (args[1] == "-h" || args[1] == "--help");
    if (command == "help" && args.size() > 1 && !asks_usage) {
      // More than one word after help gives nullptr, the same answer as an unknown name.
      const CommandHelp* asked = args.size() == 2 ? HelpOf(args[1]) : nullptr;
      if (asked == nullptr) {
        err << "quorbix-db: help takes the name of one command\n"
            << "Try 'quorbix-db --help' for more information.\n";
        return kExitError;
      }
      out << asked->text;
      return kExitOk;
    }
    out << kUsageText;
    return kExitOk;
  }
  // Looked up outside the try, because the handler for usage errors needs it as well.
  const CommandHelp* help = HelpOf(command);
  // Tested before the command parses its words, so a request for help works without the operands
  // the command would insist on.
  if (help != nullptr && AsksForHelp(args)) {
    out << help->text;
    return kExitOk;
  }
  try {
    if (command == "build") return Build(args, host, out, err);
    if (command == "check") return Check(args, out);
    if (command == "export") return Export(args, out, err);
    if (command == "disks") return Disks(args, out, err);
    if (command == "stats") return Stats(args, host, out, err);
    if (command == "find" || command == "country" || command == "source") return Search(args, out);
    if (command == "countries" || command == "sources") return Listing(args, out);
    throw UsageError(command.empty() ? "no command" : "unknown command " + command);
  } catch (const UsageError& e) {
    err << "quorbix-db: " << e.what() << "\n"
        << "Try 'quorbix-db " << (help != nullptr ? command + " " : "")
        << "--help' for more information.\n";
    return kExitError;
  } catch (const DatabaseFault& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitFaults;
  } catch (const std::exception& e) {
    // A request the search cannot take (RequestError), any other ToolError, and a failure no
    // step foresaw (out of memory, say).
    err << "quorbix-db: " << e.what() << "\n";
    return kExitError;
  }
}

}  // namespace dbtools
