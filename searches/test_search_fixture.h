// For the searches' tests: the parts of a search over a temporary drive T: holding small data
// files, with scripted keys and a recording printer, and the names a test searches for.
#ifndef QUORBIX_SEARCHES_TEST_SEARCH_FIXTURE_H_
#define QUORBIX_SEARCHES_TEST_SEARCH_FIXTURE_H_

#include <map>
#include <string>
#include <vector>

#include "database/test_data_dir.h"
#include "doubles/recording_printer.h"
#include "doubles/scripted_terminal.h"
#include "searches/menu_searches.h"
#include "searches/name_list.h"
#include "searches/search_parts.h"

namespace searches {

class SearchFixture {
 public:
  SearchFixture() {
    parts.data.disks().drive_prefix = "T:";  // hard-disk configuration: no disk selection runs
  }

  // Writes all 155 data files: each record line ("SURNAME,NEXT,LEAST,COUNTRIES,SOURCES") into
  // the file whose range holds its surname, in the order given, CR LF after each, byte 26 at
  // the end; the other files hold only the byte 26.
  void WriteRecords(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < database::kFileCount; ++i) files[parts.tables.FileCode(i)];
    for (const std::string& line : lines) {
      const std::string surname = line.substr(0, line.find(','));
      files[parts.tables.FileCode(*parts.tables.FileLookup(surname))] += line + "\r\n";
    }
    for (const auto& [code, bytes] : files) dir.Write(code, bytes + "\x1a");
  }
  // The file code whose range holds a surname.
  std::string FileOf(const std::string& surname) const {
    return parts.tables.FileCode(*parts.tables.FileLookup(surname));
  }
  // Result lines as the printer received them.
  std::vector<std::string> PrintedLines() const {
    std::vector<std::string> lines;
    const std::string all = printer.all();
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t end = all.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(all.substr(start));
        break;
      }
      lines.push_back(all.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // The screen as it stood at the last keyboard wait.
  std::vector<std::string> LastWait() const {
    return terminal.waits().empty() ? std::vector<std::string>{} : terminal.waits().back();
  }

  database::TestDataDir dir;
  doubles::ScriptedTerminal terminal;
  doubles::RecordingPrinter printer;
  SearchParts parts{terminal, printer, dir.files()};
  NameList names;
};

}  // namespace searches

#endif  // QUORBIX_SEARCHES_TEST_SEARCH_FIXTURE_H_
