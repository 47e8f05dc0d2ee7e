#include "searches/phonetic_search.h"

#include <optional>
#include <string>

#include "database/disk_volumes.h"
#include "platform/text.h"
#include "searches/data_file.h"
#include "searches/phonetic_code.h"
#include "shell/session.h"

namespace searches {
namespace {

constexpr std::size_t kMinSpelling = 3;

// Reads one data file to its end, listing the last record of every entry whose surname has the
// first character and the target code. *remembered and *code carry the last coded surname and
// its code from record to record and from file to file.
void ScanFile(shell::Session& session, char first, const std::string& target,
              std::string* remembered, std::string* code) {
  database::Record& record = session.record;
  while (!session.data.AtEnd()) {
    session.status.AbortCheck();
    session.data.Read(&record);
    if (record.surname.empty() || record.surname[0] != first) continue;
    if (record.surname != *remembered) *code = PhoneticCode(record.surname, target);
    if (*code == target && !record.Continues()) {
      session.console.Write(record.surname + "   " + record.next_name + "  " + record.least_name);
      session.console.LineEnd();
      session.output.CountLine();
    }
    *remembered = record.surname;
  }
}

}  // namespace

void RunPhoneticSearch(shell::Session& session) {
  screen::Console& console = session.console;
  const std::string spelling =
      platform::ToCapitals(console.PlainPrompt("probable spelling of most significant name: "));
  if (spelling.size() < kMinSpelling) return;
  const char first = spelling[0];
  const std::string target = PhoneticCode(spelling, std::nullopt);

  // The file before the first code of a letter can already hold its surnames ("RUT" holds SA...).
  const std::optional<int> first_file = session.tables.FileLookup(std::string(1, first) + "AA");
  if (!first_file) return;
  const std::optional<int> last_file = session.tables.FileLookup(std::string(1, first) + "ZZ");

  std::string remembered;
  std::string code;
  for (int index = *first_file; index <= *last_file; ++index) {
    const std::string file_code = session.tables.FileCode(index);
    OpenSearchFile(session, file_code);
    session.status.message() = " searching file " + file_code + " ";
    session.status.ShowMessage(session.status.message());
    ScanFile(session, first, target, &remembered, &code);
    database::RecordDisk(session.disks);
    session.data.Close();
  }
  session.status.FinishSearch();
}

}  // namespace searches
