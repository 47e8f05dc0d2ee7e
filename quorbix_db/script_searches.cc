#include "quorbix_db/script_searches.h"

#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "base/screen_model.h"
#include "base/text.h"
#include "database/data_files.h"
#include "database/record_reader.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/tool_error.h"
#include "screen/console.h"
#include "screen/disk_prompter.h"
#include "screen/output.h"
#include "screen/status_line.h"
#include "searches/country_search.h"
#include "searches/country_state.h"
#include "searches/name_list.h"
#include "searches/name_search.h"
#include "searches/search_context.h"
#include "searches/source_extraction.h"

namespace dbtools {
namespace {

namespace fs = std::filesystem;

constexpr char kDrive = 'Q';  // the database directory, as a drive of the file layer
constexpr std::string_view kTotalPages = "  total pages:";  // ends every printed entry
// Enters given at waits once the typed answers are used up, before the search is taken to be
// asking for more than its request held.
constexpr int kSpareEnters = 100;

// The keyboard of a search run for a script: the answers typed in advance, then Enter at every
// wait (the " search completed " wait, the end of the chart). The key test finds nothing, so no
// scan is ever stopped; the screen is never shown.
class TypedKeys : public platform::Terminal {
 public:
  void Type(std::string_view text) {
    for (char c : text) {
      platform::Key key;
      if (c == '\r') {
        key.kind = platform::Key::Kind::kEnter;
      } else {
        key.ch = static_cast<uint8_t>(c);
      }
      keys_.push_back(key);
    }
  }
  void WaitBegins(const base::ScreenModel&) override {}
  platform::Key ReadKey(const base::ScreenModel&) override {
    if (!keys_.empty()) {
      const platform::Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (++spare_enters_ > kSpareEnters) throw platform::EndOfInput{};
    platform::Key enter;
    enter.kind = platform::Key::Kind::kEnter;
    return enter;
  }
  std::optional<platform::Key> PollKey(const base::ScreenModel&) override {
    return std::nullopt;
  }
  void Beep() override {}

 private:
  std::deque<platform::Key> keys_;
  int spare_enters_ = 0;
};

// No printer output is ever switched on.
class NoPrinter : public platform::Printer {
 public:
  void Write(std::string_view) override {}
  void EndJob() override {}
};

// The parts a search works with, over the database directory and a temporary output file.
class HeadlessSearch {
 public:
  explicit HeadlessSearch(const std::string& dir)
      : files_(Drives(dir)),
        console_(screen_, keys_),
        output_(console_, printer_),
        status_(output_),
        prompter_(output_),
        data_(files_, prompter_) {
    data_.SetDisks(0, 'B');  // the hard-disk configuration: no disk is ever asked for
    data_.disks().drive_prefix = std::string(1, kDrive) + ":";
    std::error_code ec;
    const fs::path temp_dir = fs::temp_directory_path(ec);
    if (ec) throw ToolError("cannot find the directory for temporary files: " + ec.message());
    std::string pattern = (temp_dir / "quorbix-db-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw ToolError("cannot make a temporary file");
    close(fd);
    lines_.path = pattern;
    output_.OpenFile("", files_.OpenAppend(pattern));
    output_.switches().file = true;
  }

  TypedKeys& keys() { return keys_; }
  const database::Tables& tables() const { return tables_; }
  searches::SearchContext context() {
    return {tables_, data_, record_, output_, status_, console_};
  }

  // Runs the search, then hands over the lines of the output file, which is closed without its
  // end mark when the search's parts go. found tells from the lines whether something was
  // listed.
  SearchLines Run(const std::function<void(const searches::SearchContext&)>& search,
                  const std::function<bool(const std::string&)>& found) {
    try {
      search(context());
    } catch (const platform::ReturnToMenu&) {
      throw ToolError("the search ended early");
    } catch (const platform::EndOfInput&) {
      throw ToolError("the search asked for more than the request held");
    }
    data_.Close();
    output_.FlushFile();
    std::ifstream in(lines_.path, std::ios::binary);
    std::string line;
    while (!lines_.found && std::getline(in, line)) lines_.found = found(line);
    return std::move(lines_);
  }

 private:
  static platform::DriveMap Drives(const std::string& dir) {
    platform::DriveMap drives;
    drives.Map(kDrive, dir);
    return drives;
  }

  TypedKeys keys_;
  NoPrinter printer_;
  platform::Files files_;
  base::ScreenModel screen_;
  screen::Console console_;
  screen::Output output_;
  screen::StatusLine status_;
  screen::ConsoleDiskPrompter prompter_;
  database::Tables tables_;
  database::DataFiles data_;
  database::Record record_;
  SearchLines lines_;
};

// A command-line text as the code page 437 bytes the keyboard would have typed.
std::string Cp437(const std::string& utf8) {
  std::string bytes;
  std::size_t position = 0;
  char32_t code_point = 0;
  if (!FieldBytesFromUtf8(utf8, &bytes, &position, &code_point)) {
    throw RequestError("\"" + utf8 + "\": character " + std::to_string(position) +
                       " has no code page 437 character the keyboard could type");
  }
  return bytes;
}

// One answer to a prompt that splits its line at commas: in double quotes when it holds one.
std::string Answer(const std::string& item) {
  if (item.find('"') != std::string::npos) {
    throw RequestError("\"" + item + "\": a double quote cannot be typed in an answer");
  }
  return (item.find(',') != std::string::npos ? "\"" + item + "\"" : item) + "\r";
}

bool TwoDigits(const std::string& text) {
  return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' &&
         text[1] <= '9';
}

}  // namespace

SearchLines::~SearchLines() {
  if (!path.empty()) unlink(path.c_str());
}

SearchLines FindNames(const std::string& dir, const std::vector<std::string>& names) {
  if (names.empty()) throw RequestError("no name to search for");
  if (static_cast<int>(names.size()) > searches::kMaxNames) {
    throw RequestError("more than " + std::to_string(searches::kMaxNames) + " names");
  }
  HeadlessSearch search(dir);
  std::string typed;
  for (const std::string& name : names) {
    std::vector<std::string> parts;
    if (!screen::SplitItems(Cp437(name), &parts) || parts.size() > 3) {
      throw RequestError("\"" + name + "\": not SURNAME[,NEXT[,LEAST]]");
    }
    parts.resize(3);
    const std::string& surname = parts[0];
    // The name entry ends at a shorter surname; "-1" takes back the name before.
    if (surname.size() < 2 || (surname.size() < 4 && surname.back() == '?') || surname == "-1") {
      throw RequestError("\"" + name + "\": a surname has two characters or more, a prefix "
                         "three before its \"?\"");
    }
    if (!search.tables().FileLookup(base::ToCapitals(surname))) {
      throw RequestError("\"" + name + "\": the surname sorts before " +
                         search.tables().FileCode(0) + ", the first file code");
    }
    for (const std::string& part : parts) typed += Answer(part);
  }
  typed += "\r";  // the empty surname that ends the list (after 99 names the list ends itself)
  search.keys().Type(typed);
  searches::NameList list;
  return search.Run([&](const searches::SearchContext& c) { searches::RunNameSearch(c, list); },
                    [](const std::string& line) { return line.starts_with(kTotalPages); });
}

SearchLines FindCountries(const std::string& dir, const std::vector<std::string>& requests) {
  HeadlessSearch search(dir);
  std::string typed;
  int count = 0;
  for (std::size_t i = 0; i < requests.size(); ++count) {
    const std::string name = Cp437(requests[i++]);
    if (!search.tables().CountryLookup(base::ToCapitals(name))) {
      throw RequestError("\"" + requests[i - 1] + "\": not a country the program knows");
    }
    typed += Answer(name);
    if (i < requests.size() && TwoDigits(requests[i])) {
      if (i + 1 >= requests.size() || !TwoDigits(requests[i + 1])) {
        throw RequestError("\"" + requests[i - 1] + "\": FROM without TO");
      }
      typed += requests[i] + "\r" + requests[i + 1] + "\r";
      i += 2;
    } else {
      typed += "\r";  // all years
    }
  }
  if (count == 0) throw RequestError("no country to search for");
  if (count > searches::kMaxRequests) {
    throw RequestError("more than " + std::to_string(searches::kMaxRequests) + " countries");
  }
  typed += "\r";
  search.keys().Type(typed);
  searches::CountryState state;
  return search.Run(
      [&](const searches::SearchContext& c) { searches::RunCountrySearch(c, state); },
      [](const std::string& line) { return line.starts_with(kTotalPages); });
}

SearchLines ExtractSource(const std::string& dir, const std::string& code,
                          const std::string& issue) {
  HeadlessSearch search(dir);
  const database::Tables& tables = search.tables();
  const int index = database::Tables::SourceIndex(base::ToCapitals(code));
  if (code.size() != 2 || index < 1 || index > database::kSourceCount) {
    throw RequestError("\"" + code + "\": not a source code from AB to MG");
  }
  const std::string& title = tables.SourceTitle(index);
  if (title.empty()) throw RequestError("the program was built without the source titles");
  // The extraction offers, in index order, every title that begins with the typed letters: the
  // whole title is typed, and every title offered before it is declined.
  const std::string letters = base::ToCapitals(title);
  std::string typed = title + "\r";
  for (int i = 1; i < index; ++i) {
    if (base::ToCapitals(tables.SourceTitle(i)).starts_with(letters)) typed += "N\r";
  }
  typed += "Y\r" + Answer(Cp437(issue));
  search.keys().Type(typed);
  // The heading is an empty line, the title with the issue, an empty line; every line after it
  // lists an entry.
  int line_number = 0;
  return search.Run([](const searches::SearchContext& c) { searches::RunSourceExtraction(c); },
                    [&](const std::string&) { return ++line_number > 3; });
}

}  // namespace dbtools
