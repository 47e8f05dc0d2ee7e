#include "quorbix_db/script_searches.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "base/screen_model.h"
#include "base/text.h"
#include "database/data_files.h"
#include "database/tables.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/tool_error.h"
#include "screen/console.h"
#include "screen/output.h"
#include "searches/country_request.h"
#include "searches/country_search.h"
#include "searches/name_list.h"
#include "searches/name_search.h"
#include "searches/search_context.h"
#include "searches/search_parts.h"
#include "searches/source_extraction.h"

namespace dbtools {
namespace {

namespace fs = std::filesystem;

constexpr char kDrive = 'Q';  // the database directory, as a drive of the file layer
// Keys given at waits before the search is taken to be stuck: a search waits once at its end
// (twice after a chart), and the file output keeps the " more " prompt away.
constexpr int kMostWaits = 100;

// The keyboard of a search run for a script: Enter at every wait (the " search completed "
// wait, the end of the chart). The key test finds nothing, so no scan is ever stopped; the
// screen is never shown.
class EnterAtEveryWait : public platform::Terminal {
 public:
  void WaitBegins(const base::ScreenModel&) override {}
  platform::Key ReadKey(const base::ScreenModel&) override {
    if (++waits_ > kMostWaits) throw platform::EndOfInput{};
    platform::Key enter;
    enter.kind = platform::Key::Kind::kEnter;
    return enter;
  }
  std::optional<platform::Key> PollKey(const base::ScreenModel&) override {
    return std::nullopt;
  }
  void Beep() override {}

 private:
  int waits_ = 0;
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
      : files_(Drives(dir)), parts_(keys_, printer_, files_) {
    // The hard-disk configuration: no disk is ever asked for.
    parts_.data.SetDisks(database::DiskType::kHardDisk, 'B');
    parts_.data.disks().drive_prefix = std::string(1, kDrive) + ":";
    std::error_code ec;
    const fs::path temp_dir = fs::temp_directory_path(ec);
    if (ec) throw ToolError("cannot find the directory for temporary files: " + ec.message());
    std::string pattern = (temp_dir / "quorbix-db-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw ToolError("cannot make a temporary file");
    close(fd);
    lines_.path = pattern;
    parts_.output.OpenFile("", files_.OpenAppend(pattern));
    parts_.output.switches().file = true;
  }

  const database::Tables& tables() const { return parts_.tables; }

  // Runs the search, which appends the entries it finds to the list it is given, then hands
  // them over with the lines of the output file, which is closed without its end mark when the
  // search's parts go.
  SearchLines Run(const std::function<void(const searches::SearchContext&,
                                           std::vector<searches::FoundEntry>*)>& search) {
    try {
      search(parts_.context(), &lines_.entries);
      lines_.found = !lines_.entries.empty();
    } catch (const platform::ReturnToMenu&) {
      throw ToolError("the search ended early");
    } catch (const platform::EndOfInput&) {
      throw ToolError("the search kept waiting for keys");
    }
    parts_.data.Close();
    parts_.output.FlushFile();
    return std::move(lines_);
  }

 private:
  static platform::DriveMap Drives(const std::string& dir) {
    platform::DriveMap drives;
    drives.Map(kDrive, dir);
    return drives;
  }

  EnterAtEveryWait keys_;
  NoPrinter printer_;
  platform::Files files_;
  searches::SearchParts parts_;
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

// An answer as a prompt takes it when typed: blanks and tabs before it and blanks after it
// are dropped; one holding a comma is taken whole, as if typed in double quotes.
std::string Answer(const std::string& text) {
  if (text.find(',') != std::string::npos) return text;
  std::vector<std::string> items;
  screen::SplitItems(text, &items);
  return items.empty() ? "" : items[0];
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
  searches::NameList list;
  for (const std::string& name : names) {
    std::vector<std::string> parts;
    if (!screen::SplitItems(Cp437(name), &parts) || parts.size() > 3) {
      throw RequestError("\"" + name + "\": not SURNAME[,NEXT[,LEAST]]");
    }
    parts.resize(3);
    const std::string& surname = parts[0];
    // As at the name entry, where a shorter surname ends the list and "-1" takes back the name
    // before.
    if (searches::EndsNameList(surname) || surname == "-1") {
      throw RequestError("\"" + name + "\": a surname has two characters or more, a prefix "
                         "three before its \"?\"");
    }
    searches::RequestedName& slot = list.slots[++list.count];
    slot = {searches::RequestedSurname(surname), base::ToCapitals(parts[1]),
            base::ToCapitals(parts[2])};
    if (!search.tables().FileLookup(slot.surname)) {
      throw RequestError("\"" + name + "\": the surname sorts before " +
                         search.tables().FileCode(0) + ", the first file code");
    }
  }
  SearchLines lines = search.Run([&](const searches::SearchContext& c,
                                     std::vector<searches::FoundEntry>* found) {
    searches::SearchNames(c, list, searches::SearchKind::kByNames, found);
  });
  lines.names.assign(list.slots.begin() + 1, list.slots.begin() + 1 + list.count);
  return lines;
}

SearchLines FindCountries(const std::string& dir, const std::vector<std::string>& requests) {
  HeadlessSearch search(dir);
  searches::CountryRequest request;
  for (std::size_t i = 0; i < requests.size();) {
    const std::string& name = requests[i++];
    const std::optional<std::string> code =
        search.tables().CountryLookup(base::ToCapitals(Answer(Cp437(name))));
    if (!code) throw RequestError("\"" + name + "\": not a country the program knows");
    if (i < requests.size() && TwoDigits(requests[i])) {
      if (i + 1 >= requests.size() || !TwoDigits(requests[i + 1])) {
        throw RequestError("\"" + name + "\": FROM without TO");
      }
      request.countries.push_back(searches::RequestedCountry(*code, requests[i], requests[i + 1]));
      i += 2;
    } else {
      request.countries.push_back(searches::RequestedCountry(*code, "", ""));  // all years
    }
  }
  if (request.countries.empty()) throw RequestError("no country to search for");
  if (static_cast<int>(request.countries.size()) > searches::kMaxRequests) {
    throw RequestError("more than " + std::to_string(searches::kMaxRequests) + " countries");
  }
  std::optional<searches::CountryTotals> totals;
  SearchLines lines = search.Run([&](const searches::SearchContext& c,
                                     std::vector<searches::FoundEntry>* found) {
    totals = searches::SearchCountries(c, request, found);
  });
  lines.country_totals = totals;
  return lines;
}

SearchLines ExtractSource(const std::string& dir, const std::string& code,
                          const std::string& issue) {
  HeadlessSearch search(dir);
  const database::Tables& tables = search.tables();
  const int index = database::Tables::SourceIndex(base::ToCapitals(code));
  if (code.size() != 2 || index < 1 || index > database::kSourceCount) {
    throw RequestError("\"" + code + "\": not a source code from AB to MG");
  }
  if (tables.SourceTitle(index).empty()) {
    throw RequestError("the program was built without the source titles");
  }
  const searches::SourceRequest request{
      searches::ChooseSource(tables, index, base::ToCapitals(Answer(Cp437(issue)))),
      std::nullopt};
  return search.Run([&](const searches::SearchContext& c,
                        std::vector<searches::FoundEntry>* found) {
    searches::ExtractSources(c, request, found);
  });
}

}  // namespace dbtools
