#include "quorbix_db/commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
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
#include "quorbix_db/json_answers.h"
#include "quorbix_db/reference_lookup.h"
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
    "       quorbix-db COMMAND --help\n"
    "       quorbix-db --help | --version\n"
    "\n"
    "Builds, checks, exports and searches a database directory of quorbix(1).\n"
    "\n"
    "Commands:\n"
    "  build [--force] [--translit] [--with-program] [--program FILE]\n"
    "        [--help-doc FILE] PEOPLE.csv DIR\n"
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
    "  find [--cp437 | --json] DIR SURNAME[,NEXT[,LEAST]]...\n"
    "      the name search: initials, a final \"?\" for a prefix, up to 99 names\n"
    "  country [--cp437 | --json] DIR COUNTRY [FROM TO]...\n"
    "      the country search: a country by code or name, the years as two digits\n"
    "      or four from 1900 to 1999\n"
    "  source [--cp437 | --json] DIR SOURCE [ISSUE]\n"
    "      the source extraction: a source by code or the leading letters of its\n"
    "      title, of one issue if given\n"
    "  countries [--cp437]\n"
    "      the country codes of the program's table, each with its name\n"
    "  sources [--cp437]\n"
    "      the source codes of the program's table, each with its title\n"
    "\n"
    "The searches print the lines the output file would get: UTF-8 with LF, or with\n"
    "--cp437 the file's own bytes (code page 437, CR LF); with --json one JSON\n"
    "object a line for each entry found, then one with the totals. -- ends the\n"
    "options.\n"
    "\n"
    "Exit status: 0 done, clean or found; 1 faults found, nothing found, nothing\n"
    "written or a database that cannot be read whole; 2 a usage error or a failure\n"
    "of the host.\n"
    "See quorbix-db(1).\n";

// The help of each command, after its name: "quorbix-db build --help".
struct CommandHelp {
  std::string_view name;
  std::string_view text;
};
constexpr CommandHelp kCommandHelp[] = {
    {"build",
     "Usage: quorbix-db build [--force] [--translit] [--with-program] [--program FILE]\n"
     "                        [--help-doc FILE] PEOPLE.csv DIR\n"
     "\n"
     "Writes the 155 data files of DIR (made when missing) from a table of people:\n"
     "CSV in UTF-8 with the header row surname,next,least,countries,sources, one\n"
     "entry a row. Every row is checked first; with any fault nothing is written.\n"
     "\n"
     "  --force          write into a DIR that already holds files\n"
     "  --translit       write a character that code page 437 lacks as its nearest\n"
     "                   letters (\"\xC3\xB8\" as \"o\"), each one reported on standard error\n"
     "  --with-program   also copy the program and HELP.DOC into DIR\n"
     "  --program FILE   the program file to copy\n"
     "  --help-doc FILE  the help file to copy\n"
     "\n"
     "countries: groups such as SW4450 or SW19441950, a country code (quorbix-db\n"
     "countries lists them) and the first and last year, as two digits each or as\n"
     "four from 1900 to 1999. sources: citations such as KN(164-65), a source code\n"
     "(quorbix-db sources lists them), the issue and the pages in parentheses.\n"},
    {"check",
     "Usage: quorbix-db check [--disks 360|720] DIR\n"
     "\n"
     "Reads every data file of DIR and reports every breach of the record rules and\n"
     "the sort order, one a line, then a summary. Status 1 when there is any.\n"
     "\n"
     "  --disks 360|720  also check that the five 360K or the two 720K data disks\n"
     "                   each hold their files\n"},
    {"export",
     "Usage: quorbix-db export DIR PEOPLE.csv\n"
     "\n"
     "Writes the entries of DIR into the table PEOPLE.csv, one row an entry, in the\n"
     "form build reads; PEOPLE.csv may be - (standard output), a FIFO or a device.\n"
     "An existing table keeps its mode, owner and group; a file of the database,\n"
     "HELP.DOC or a program is refused. A database that cannot be read whole\n"
     "writes nothing.\n"},
    {"disks",
     "Usage: quorbix-db disks [--force] DIR OUT\n"
     "\n"
     "Lays out the floppy data disks of DIR as the directories 360k-1 to 360k-5,\n"
     "720k-1 and 720k-2 of OUT, each holding its disk's data files, and tells the\n"
     "room each takes. Status 1 when a disk cannot hold its files.\n"
     "\n"
     "  --force          replace a disk directory that holds anything else\n"},
    {"stats",
     "Usage: quorbix-db stats DIR\n"
     "\n"
     "Prints the entries, records and bytes of every data file of DIR and of them\n"
     "all, the countries and sources cited and the years covered. A database that\n"
     "cannot be read whole gives status 1.\n"},
    {"find",
     "Usage: quorbix-db find [--cp437 | --json] DIR SURNAME[,NEXT[,LEAST]]...\n"
     "\n"
     "The name search of the menu, for up to 99 names: an empty next or least name\n"
     "matches any, a single letter is an initial, and a surname of four or more\n"
     "characters ending in \"?\" matches every surname beginning with the rest.\n"
     "Status 1 when nothing is found.\n"
     "\n"
     "  --cp437          print the output file's own bytes (code page 437, CR LF)\n"
     "  --json           print one JSON object a line for each entry found, then one\n"
     "                   with the totals (see quorbix-db(1))\n"},
    {"country",
     "Usage: quorbix-db country [--cp437 | --json] DIR COUNTRY [FROM TO]...\n"
     "\n"
     "The country search of the menu, for up to 99 countries, each a code (FR) or a\n"
     "name (France), whole or its leading letters, in any case; quorbix-db countries\n"
     "lists them. FROM and TO, the first and the last year, are two digits each (45)\n"
     "or four from 1900 to 1999 (1945); without them all years count. The output\n"
     "ends with the table and chart of entry years. Status 1 when nothing is found.\n"
     "\n"
     "  --cp437          print the output file's own bytes (code page 437, CR LF)\n"
     "  --json           print one JSON object a line for each entry found, then one\n"
     "                   with the totals (see quorbix-db(1))\n"},
    {"source",
     "Usage: quorbix-db source [--cp437 | --json] DIR SOURCE [ISSUE]\n"
     "\n"
     "The source extraction of the menu: every entry citing the source, or only its\n"
     "issue ISSUE. SOURCE is a code (AB to MG) or the leading letters of a title, in\n"
     "any case; quorbix-db sources lists them. Status 1 when nothing is found.\n"
     "\n"
     "  --cp437          print the output file's own bytes (code page 437, CR LF)\n"
     "  --json           print one JSON object a line for each entry found, then one\n"
     "                   with the totals (see quorbix-db(1))\n"},
    {"countries",
     "Usage: quorbix-db countries [--cp437]\n"
     "\n"
     "Prints the country table the program carries: a code, a tab and a name on\n"
     "each line, a code with several names once for each.\n"
     "\n"
     "  --cp437          print code page 437 with CR LF in place of UTF-8\n"},
    {"sources",
     "Usage: quorbix-db sources [--cp437]\n"
     "\n"
     "Prints the source table the program carries: a code, a tab and a title on\n"
     "each line, AB to MG.\n"
     "\n"
     "  --cp437          print code page 437 with CR LF in place of UTF-8\n"},
};
constexpr std::string_view kHelpEnd = "\nSee quorbix-db(1).\n";
constexpr std::string_view kProgramName = "Quorbix.EXE";
constexpr std::string_view kHelpDoc = "HELP.DOC";
constexpr int kBarWidth = 40;

// A command line the tool cannot take: the usage hint follows the text.
struct UsageError : ToolError {
  using ToolError::ToolError;
};

// The database cannot be read whole: exit status 1, the file named in the text.
struct DatabaseFault : ToolError {
  using ToolError::ToolError;
};

// The words of a command line after the command's name: the options with their values, read
// by CLI11, and the operands in order. An option may stand anywhere; "--" ends the options. A
// word with one "-" is an operand, as it always was here (a directory "-db" that the quorbix
// command passes on): CLI11 would take it for an option, so it is given only the options.
class Arguments {
 public:
  Arguments(const std::vector<std::string>& args, const std::vector<std::string>& flags,
            const std::vector<std::string>& valued) {
    CLI::App app;
    app.set_help_flag();
    for (const std::string& flag : flags) app.add_flag(flag, flags_[flag]);
    std::map<std::string, CLI::Option*> options;  // the app's, gone with it
    for (const std::string& option : valued) {
      options[option] = app.add_option(option, values_[option])->type_name("VALUE");
    }
    std::vector<std::string> words;
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& word = args[i];
      if (word == "--") {
        operands_.insert(operands_.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                         args.end());
        break;
      }
      if (word.size() <= 2 || !word.starts_with("--")) {
        operands_.push_back(word);
        continue;
      }
      words.push_back(word);
      const bool takes_value = std::find(valued.begin(), valued.end(), word) != valued.end();
      if (takes_value && i + 1 < args.size() && args[i + 1] != "--") words.push_back(args[++i]);
    }
    std::reverse(words.begin(), words.end());  // CLI11 takes them last first
    try {
      app.parse(words);
    } catch (const CLI::ParseError& e) {
      throw UsageError(e.what());
    }
    for (const auto& [name, option] : options) {
      if (option->count() > 0) given_.insert(name);
    }
  }
  bool Has(const std::string& option) const {
    const auto flag = flags_.find(option);
    if (flag != flags_.end()) return flag->second;
    return given_.count(option) > 0;
  }
  std::optional<std::string> Value(const std::string& option) const {
    if (!Has(option)) return std::nullopt;
    return values_.at(option);
  }
  const std::vector<std::string>& operands() const { return operands_; }
  void Expect(std::size_t count) const {
    if (operands_.size() != count) {
      throw UsageError(std::to_string(count) + (count == 1 ? " operand" : " operands") +
                       " expected, " + std::to_string(operands_.size()) + " given");
    }
  }

 private:
  std::map<std::string, bool> flags_;
  std::map<std::string, std::string> values_;
  std::set<std::string> given_;  // the valued options given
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
  const Arguments a(args, {"--force", "--translit", "--with-program"}, {"--program", "--help-doc"});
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
  const std::string csv = ReadCsvFile(csv_path);
  if (const std::optional<std::string> fault = WholeTableFault(csv, csv_path)) {
    err << *fault << "\nquorbix-db: nothing written\n";
    return kExitFaults;
  }
  std::vector<std::string> faults;
  std::vector<std::string> notes;
  DatabaseBuild build(tables);
  CsvReading reading;
  reading.transliterate = a.Has("--translit");
  reading.notes = &notes;
  ForEachCsvEntry(
      tables, csv, &faults, [&](Entry&& entry) { build.Add(entry); }, reading);
  for (const std::string& n : notes) err << csv_path << ": " << n << "\n";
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

// A command that reads the whole database needs every data file: a missing one, named, is
// a database that cannot be read whole, as check counts it.
void RequireEveryDataFile(const database::Tables& tables, const std::string& dir) {
  const DatabaseDir db(dir);
  std::vector<std::string> missing;
  for (int i = 0; i < database::kFileCount; ++i) {
    if (!db.Exists(tables.FileCode(i))) missing.push_back(tables.FileCode(i));
  }
  if (missing.empty()) return;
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
  RequireEveryDataFile(database::Tables(), a.operands()[0]);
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
  RequireEveryDataFile(tables, a.operands()[0]);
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
  const std::string& dir = a.operands()[0];
  RequireDirectory(dir);
  const database::Tables tables;
  RequireEveryDataFile(tables, dir);
  DatabaseStats stats;
  {
    ProgressBar bar(host.progress_terminal, err);
    try {
      stats = GatherStats(tables, dir,
                          [&](std::uintmax_t done, std::uintmax_t total) { bar.Show(done, total); });
    } catch (const ToolError& e) {
      err << "\n";
      throw DatabaseFault(e.what());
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

// The rows of a table of the program, tab-separated.
int PrintRows(const std::vector<TableRow>& rows, bool cp437, std::ostream& out) {
  for (const TableRow& row : rows) {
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
  return PrintRows(args[0] == "countries" ? CountryRows(tables) : SourceRows(tables),
                   a.Has("--cp437"), out);
}

// A word of the command line (UTF-8) as the code page 437 bytes the keyboard would have typed.
std::string TypedText(const std::string& utf8) {
  std::string bytes;
  std::size_t position = 0;
  char32_t code_point = 0;
  if (!FieldBytesFromUtf8(utf8, &bytes, &position, &code_point)) {
    throw RequestError("\"" + utf8 + "\": character " + std::to_string(position) + ", " +
                       CodePointName(code_point) + ", has no code page 437 character");
  }
  return bytes;
}

// What a word on the command line can name in one of the program's tables.
struct TableKind {
  std::string_view one;       // "country"
  std::string_view many;      // "countries", also the command that lists them
  std::string_view text;      // "name"
};
constexpr TableKind kCountryKind{"country", "countries", "name"};
constexpr TableKind kSourceKind{"source", "sources", "title"};

// The one row a word names. None, or several (each listed), is a request error.
TableRow OneRow(const std::vector<TableRow>& matches, const std::string& word,
                const TableKind& kind) {
  if (matches.size() == 1) return matches[0];
  if (matches.empty()) {
    throw RequestError("\"" + word + "\": no " + std::string(kind.one) + " has this code or " +
                       std::string(kind.text) + " (quorbix-db " + std::string(kind.many) +
                       " lists them)");
  }
  std::string text = "\"" + word + "\" names " + std::to_string(matches.size()) + " " +
                     std::string(kind.many) + "; give one of their codes or more of the " +
                     std::string(kind.text) + ":";
  for (const TableRow& row : matches) {
    text += "\n  " + row.code + "\t" + base::Cp437ToUtf8(row.text);
  }
  throw RequestError(text);
}

bool IsNumber(const std::string& word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A year of the command line as the two digits the country search takes: "45", or "1945".
std::string TwoDigitYear(const std::string& word) {
  if (IsNumber(word) && word.size() == 2) return word;
  if (IsNumber(word) && word.size() == 4 && word.starts_with("19")) return word.substr(2);
  throw RequestError("\"" + word + "\": a year is two digits (45) or four from 1900 to 1999 "
                     "(1945)");
}

// COUNTRY [FROM TO]... with each country named by its code or its name, whole or its leading
// letters, and the years as two or four digits, as the words the country search takes: the
// table's name of each country, the years as two digits. Each country as asked goes to *asked.
std::vector<std::string> CountryWords(const database::Tables& tables,
                                      const std::vector<std::string>& words,
                                      std::vector<AskedCountry>* asked) {
  std::vector<std::string> request;
  for (std::size_t i = 0; i < words.size();) {
    const std::string& word = words[i++];
    if (IsNumber(word)) {
      throw RequestError("\"" + word + "\": a year without its country before it");
    }
    const TableRow country = OneRow(MatchCountries(tables, TypedText(word)), word, kCountryKind);
    request.push_back(base::Cp437ToUtf8(country.text));
    asked->push_back({country.code, "", ""});
    if (i < words.size() && IsNumber(words[i])) {
      if (i + 1 >= words.size() || !IsNumber(words[i + 1])) {
        throw RequestError("\"" + word + "\": FROM without TO (a year as two digits, 45, or "
                           "four from 1900 to 1999, 1945)");
      }
      // A reversed range is a request of its own, as at the menu: the entries recorded over
      // the whole of it.
      asked->back().from = TwoDigitYear(words[i]);
      asked->back().to = TwoDigitYear(words[i + 1]);
      request.push_back(asked->back().from);
      request.push_back(asked->back().to);
      i += 2;
    }
  }
  return request;
}

int Search(const std::vector<std::string>& args, std::ostream& out) {
  const Arguments a(args, {"--cp437", "--json"}, {});
  const std::vector<std::string>& operands = a.operands();
  if (operands.size() < 2) throw UsageError("a search needs DIR and what to search for");
  const bool cp437 = a.Has("--cp437");
  const bool json = a.Has("--json");
  if (cp437 && json) throw UsageError("--json answers in UTF-8: not with --cp437");
  const std::string& dir = operands[0];
  RequireDirectory(dir);
  const std::vector<std::string> request(operands.begin() + 1, operands.end());
  const database::Tables tables;
  // The answers as JSON, or the lines of the output file; the status tells whether any entry
  // was found either way.
  const auto answer = [&](const SearchLines& lines, const auto& write_json) {
    if (!json) return PrintLines(lines, cp437, out);
    write_json(lines);
    return lines.found ? kExitOk : kExitFaults;
  };
  try {
    if (args[0] == "find") {
      return answer(FindNames(dir, request), [&](const SearchLines& lines) {
        WriteNameAnswers(tables, lines, out);
      });
    }
    if (args[0] == "country") {
      std::vector<AskedCountry> asked;
      const std::vector<std::string> words = CountryWords(tables, request, &asked);
      return answer(FindCountries(dir, words), [&](const SearchLines& lines) {
        WriteCountryAnswers(tables, lines, asked, out);
      });
    }
    if (request.size() > 2) throw UsageError("source takes SOURCE and at most one ISSUE");
    const TableRow source =
        OneRow(MatchSources(tables, TypedText(request[0])), request[0], kSourceKind);
    return answer(ExtractSource(dir, source.code, request.size() > 1 ? request[1] : ""),
                  [&](const SearchLines& lines) { WriteSourceAnswers(tables, lines, out); });
  } catch (const platform::Failure& e) {
    // The searches read the directory as a drive of their own, whose letter means nothing here.
    std::string where = e.where;
    if (where.size() > 2 && where[1] == ':') where.erase(0, 2);
    throw DatabaseFault(e.message + (where.empty() ? "" : ": " + where) + " (quorbix-db check " +
                        dir + " tells more)");
  }
}

const CommandHelp* HelpOf(std::string_view command) {
  for (const CommandHelp& help : kCommandHelp) {
    if (help.name == command) return &help;
  }
  return nullptr;
}

// "--help" among the words of a command, before any "--".
bool AsksForHelp(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") return false;
    if (args[i] == "--help") return true;
  }
  return false;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, const ToolHost& host, std::ostream& out,
               std::ostream& err) {
  const std::string command = args.empty() ? "" : args[0];
  if (command == "--version") {
    out << "quorbix-db " << QUORBIX_VERSION << "\n";
    return kExitOk;
  }
  if (command == "--help" || command == "help") {
    // "quorbix-db help build" as "quorbix-db build --help".
    if (command == "help" && args.size() > 1) {
      const CommandHelp* asked = args.size() == 2 ? HelpOf(args[1]) : nullptr;
      if (asked == nullptr) {
        err << "quorbix-db: help takes the name of one command\n"
            << "Try 'quorbix-db --help' for more information.\n";
        return kExitError;
      }
      out << asked->text << kHelpEnd;
      return kExitOk;
    }
    out << kUsage;
    return kExitOk;
  }
  const CommandHelp* help = HelpOf(command);
  if (help != nullptr && AsksForHelp(args)) {
    out << help->text << kHelpEnd;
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
  } catch (const RequestError& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitError;
  } catch (const DatabaseFault& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitFaults;
  } catch (const ToolError& e) {
    err << "quorbix-db: " << e.what() << "\n";
    return kExitError;
  } catch (const std::exception& e) {  // a failure no step foresaw: out of memory, say
    err << "quorbix-db: " << e.what() << "\n";
    return kExitError;
  }
}

}  // namespace dbtools
