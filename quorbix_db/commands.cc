#include "quorbix_db/commands.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/cp437.h"
#include "database/disk_volumes.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/check_database.h"
#include "quorbix_db/database_stats.h"
#include "quorbix_db/export_database.h"
#include "quorbix_db/floppy_disks.h"
#include "quorbix_db/script_searches.h"
#include "quorbix_db/tool_error.h"

#ifndef QUORBIX_VERSION
#error "the build defines QUORBIX_VERSION from the project's version"
#endif

namespace dbtools {
namespace {

namespace fs = std::filesystem;

// The usage, in step with the manual page quorbix-db(1): a command's line starts two blanks in,
// goes on eight blanks in, and its description follows six blanks in.
constexpr std::string_view kUsage =
    "Usage: quorbix-db COMMAND [OPTION]... OPERAND...\n"
    "       quorbix-db --help | --version\n"
    "\n"
    "Builds, checks, exports and searches a database directory of quorbix(1).\n"
    "\n"
    "Commands:\n"
    "  build [--force] [--with-program] [--program FILE] [--help-doc FILE]\n"
    "        PEOPLE.csv DIR\n"
    "      the 155 data files of DIR from a table of people (CSV in UTF-8, header row\n"
    "      surname,next,least,countries,sources); every row is checked first\n"
    "  check [--disks 360|720] DIR\n"
    "      every breach of the record rules and the sort order, then a summary\n"
    "  export DIR PEOPLE.csv\n"
    "      the inverse of build: one row an entry\n"
    "  disks [--force] DIR OUT\n"
    "      the floppy data disks as the directories 360k-1 to 360k-5, 720k-1 and\n"
    "      720k-2 of OUT\n"
    "  stats DIR\n"
    "      entries, records and bytes of every data file; countries, sources, years\n"
    "  find [--cp437] DIR SURNAME[,NEXT[,LEAST]]...\n"
    "      the name search: initials, a final \"?\" for a prefix, up to 99 names\n"
    "  country [--cp437] DIR NAME [FROM TO]...\n"
    "      the country search, the years as two digits each\n"
    "  source [--cp437] DIR CODE [ISSUE]\n"
    "      the source extraction, of one issue if given\n"
    "\n"
    "The searches print the lines the output file would get: UTF-8 with LF, or with\n"
    "--cp437 the file's own bytes (code page 437, CR LF).\n"
    "\n"
    "Exit status: 0 done, clean or found; 1 faults found, nothing found or nothing\n"
    "written; 2 a usage error or a failure of the host.\n"
    "See quorbix-db(1).\n";
constexpr std::string_view kTryHelp = "Try 'quorbix-db --help' for more information.\n";
constexpr std::string_view kProgramName = "Quorbix.EXE";
constexpr std::string_view kHelpDoc = "HELP.DOC";
constexpr int kBarWidth = 40;

// A command line the tool cannot take: the usage hint follows the text.
struct UsageError : ToolError {
  using ToolError::ToolError;
};

// The words of a command line: options with their values, and the operands in order.
class Arguments {
 public:
  Arguments(const std::vector<std::string>& args, std::vector<std::string> flags,
            std::vector<std::string> valued) {
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a.size() > 2 && a.starts_with("--")) {
        if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
          options_[a] = "";
        } else if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
          if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
          options_[a] = args[++i];
        } else {
          throw UsageError("unknown option " + a);
        }
      } else {
        operands_.push_back(a);
      }
    }
  }
  bool Has(const std::string& option) const { return options_.count(option) > 0; }
  std::optional<std::string> Value(const std::string& option) const {
    const auto it = options_.find(option);
    if (it == options_.end()) return std::nullopt;
    return it->second;
  }
  const std::vector<std::string>& operands() const { return operands_; }
  void Expect(std::size_t count) const {
    if (operands_.size() != count) throw UsageError("wrong number of operands");
  }

 private:
  std::map<std::string, std::string> options_;
  std::vector<std::string> operands_;
};

std::string ReadCsvFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first of the candidates that exists.
std::optional<fs::path> FirstExisting(const std::vector<fs::path>& candidates) {
  for (const fs::path& p : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

// A progress bar on standard error, drawn only when it is a terminal.
class ProgressBar {
 public:
  ProgressBar(bool terminal, std::ostream& err) : terminal_(terminal), err_(err) {}
  ~ProgressBar() {
    if (terminal_ && drawn_ >= 0) err_ << "\r" << std::string(kBarWidth + 8, ' ') << "\r" << std::flush;
  }
  void Show(std::uintmax_t done, std::uintmax_t total) {
    if (!terminal_) return;
    const int filled = total == 0 ? kBarWidth : static_cast<int>(done * kBarWidth / total);
    if (filled == drawn_) return;
    drawn_ = filled;
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    err_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] "
         << percent << "%" << std::flush;
  }

 private:
  bool terminal_;
  std::ostream& err_;
  int drawn_ = -1;
};

int Build(const std::vector<std::string>& args, const ToolHost& host, std::ostream& out,
          std::ostream& err) {
  const Arguments a(args, {"--force", "--with-program"}, {"--program", "--help-doc"});
  a.Expect(2);
  const std::string& csv_path = a.operands()[0];
  const fs::path dir = a.operands()[1];

  std::error_code ec;
  if (fs::exists(dir, ec)) {
    if (!fs::is_directory(dir, ec)) throw ToolError(dir.string() + " is not a directory");
    if (!fs::is_empty(dir, ec) && !a.Has("--force")) {
      err << "quorbix-db: " << dir.string() << " is not empty (--force writes into it)\n";
      return kExitFaults;
    }
  }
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
    if (!program || !fs::is_regular_file(*program, ec)) {
      throw ToolError("the program " + std::string(kProgramName) +
                      " was not found (--program FILE names it)");
    }
    if (!help_doc || !fs::is_regular_file(*help_doc, ec)) {
      throw ToolError(std::string(kHelpDoc) + " was not found (--help-doc FILE names it)");
    }
  }

  const database::Tables tables;
  std::vector<std::string> faults;
  DatabaseBuild build(tables);
  ForEachCsvEntry(tables, ReadCsvFile(csv_path), &faults,
                  [&](Entry&& entry) { build.Add(entry); });
  if (!faults.empty()) {
    for (const std::string& f : faults) err << csv_path << ": " << f << "\n";
    err << "quorbix-db: " << faults.size() << (faults.size() == 1 ? " fault" : " faults")
        << ", nothing written\n";
    return kExitFaults;
  }
  fs::create_directories(dir, ec);
  ThrowOnFailure(ec, "make the directory", dir);
  const std::size_t count = build.size();
  build.Write(dir.string());
  if (program) {
    fs::copy_file(*help_doc, dir / kHelpDoc, fs::copy_options::overwrite_existing, ec);
    ThrowOnFailure(ec, "copy HELP.DOC into", dir);
    fs::copy_file(*program, dir / kProgramName, fs::copy_options::overwrite_existing, ec);
    ThrowOnFailure(ec, "copy the program into", dir);
  }
  out << "wrote " << count << " entries into " << database::kFileCount << " data files in "
      << dir.string() << (program ? ", with HELP.DOC and the program" : "") << "\n";
  return kExitOk;
}

database::DiskType DiskTypeOption(const Arguments& a) {
  const std::optional<std::string> disks = a.Value("--disks");
  if (!disks) return database::DiskType::kHardDisk;
  if (*disks == "360") return database::DiskType::k360K;
  if (*disks == "720") return database::DiskType::k720K;
  throw UsageError("--disks takes 360 or 720");
}

void RequireDirectory(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw ToolError(dir + " is not a directory");
}

int Check(const std::vector<std::string>& args, std::ostream& out) {
  const Arguments a(args, {}, {"--disks"});
  a.Expect(1);
  const database::DiskType disk_type = DiskTypeOption(a);
  RequireDirectory(a.operands()[0]);
  const database::Tables tables;
  const CheckTotals totals =
      CheckDatabase(tables, a.operands()[0], disk_type,
                    [&](const std::string& line) { out << base::Cp437ToUtf8(line) << "\n"; });
  out << CheckSummary(totals) << "\n";
  return totals.breaches == 0 ? kExitOk : kExitFaults;
}

int Export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Arguments a(args, {}, {});
  a.Expect(2);
  RequireDirectory(a.operands()[0]);
  const std::string& target = a.operands()[1];
  long entries = 0;
  try {
    entries = ExportDatabaseTo(database::Tables(), a.operands()[0], target, out);
  } catch (const ToolError& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitFaults;
  }
  if (target != "-") out << "wrote " << entries << " entries into " << target << "\n";
  return kExitOk;
}

int Disks(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Arguments a(args, {"--force"}, {});
  a.Expect(2);
  RequireDirectory(a.operands()[0]);
  const database::Tables tables;
  try {
    LayOutDisks(tables, a.operands()[0], a.operands()[1], a.Has("--force"));
  } catch (const ForeignContent& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitFaults;
  }
  const DatabaseDir db(a.operands()[0]);
  bool fit = true;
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
  RequireDirectory(a.operands()[0]);
  const database::Tables tables;
  DatabaseStats stats;
  {
    ProgressBar bar(host.progress_terminal, err);
    try {
      stats = GatherStats(tables, a.operands()[0],
                          [&](std::uintmax_t done, std::uintmax_t total) { bar.Show(done, total); });
    } catch (const ToolError& e) {
      err << "\nquorbix-db: " << e.what() << "\n";
      return kExitFaults;
    }
  }
  out << StatsReport(stats);
  return kExitOk;
}

// Hands the lines on: as they are with --cp437, else each in UTF-8 with LF.
int PrintLines(const SearchLines& lines, bool cp437, std::ostream& out) {
  std::ifstream in(lines.path, std::ios::binary);
  if (cp437) {
    out << in.rdbuf();
  } else {
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out << base::Cp437ToUtf8(line) << '\n';
    }
  }
  return lines.found ? kExitOk : kExitFaults;
}

int Search(const std::vector<std::string>& args, std::ostream& out) {
  const Arguments a(args, {"--cp437"}, {});
  const std::vector<std::string>& operands = a.operands();
  if (operands.size() < 2) throw UsageError("a search needs DIR and what to search for");
  RequireDirectory(operands[0]);
  const std::vector<std::string> request(operands.begin() + 1, operands.end());
  try {
    if (args[0] == "find") return PrintLines(FindNames(operands[0], request), a.Has("--cp437"), out);
    if (args[0] == "country") {
      return PrintLines(FindCountries(operands[0], request), a.Has("--cp437"), out);
    }
    if (request.size() > 2) throw UsageError("source takes CODE and at most one ISSUE");
    return PrintLines(ExtractSource(operands[0], request[0], request.size() > 1 ? request[1] : ""),
                      a.Has("--cp437"), out);
  } catch (const platform::Failure& e) {
    throw ToolError(std::string(e.what()) + " (quorbix-db check " + operands[0] + " tells more)");
  }
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, const ToolHost& host, std::ostream& out,
               std::ostream& err) {
  const std::string command = args.empty() ? "" : args[0];
  if (command == "--version") {
    out << "quorbix-db " << QUORBIX_VERSION << "\n";
    return kExitOk;
  }
  // --help after a command's name as well: "quorbix-db build --help".
  if (command == "help" || std::find(args.begin(), args.end(), "--help") != args.end()) {
    out << kUsage;
    return kExitOk;
  }
  try {
    if (command == "build") return Build(args, host, out, err);
    if (command == "check") return Check(args, out);
    if (command == "export") return Export(args, out, err);
    if (command == "disks") return Disks(args, out, err);
    if (command == "stats") return Stats(args, host, out, err);
    if (command == "find" || command == "country" || command == "source") return Search(args, out);
    throw UsageError(command.empty() ? "no command" : "unknown command " + command);
  } catch (const UsageError& e) {
    err << "quorbix-db: " << e.what() << "\n" << kTryHelp;
    return kExitError;
  } catch (const ToolError& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitError;
  } catch (const std::exception& e) {  // a failure no step foresaw: out of memory, say
    err << "quorbix-db: " << e.what() << "\n";
    return kExitError;
  }
}

}  // namespace dbtools
