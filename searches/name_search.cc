#include "searches/name_search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "database/disk_volumes.h"
#include "database/entry_printer.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "searches/data_file.h"
#include "searches/leading_letters.h"
#include "searches/name_match.h"
#include "shell/session.h"

namespace searches {
namespace {

constexpr std::string_view kSearchingFor = " searching for ";
constexpr std::string_view kNotFound = "not found: ";
constexpr std::size_t kNotFoundIndent = 20;

// An answer that ends the list: fewer than 2 characters, or fewer than 4 ending with "?".
bool EndsList(const std::string& answer) {
  return answer.size() < 2 || (answer.size() < 4 && answer.back() == '?');
}

// Reads the names into slots 1 to 99 and returns how many were completed.
int EnterNames(screen::Console& console, NameList& names) {
  int n = 1;
  while (n <= kMaxNames) {
    console.Write(platform::RightAligned(n, 2) + ") ");
    std::string surname = console.SameLinePrompt("most significant name: ");
    if (n > 1 && surname == "-1") {
      console.LineEnd();
      --n;
      continue;
    }
    if (EndsList(surname)) return n - 1;
    if (surname.size() > 3 && surname.back() == '?') surname.back() = kPrefixMark;
    RequestedName& slot = names.slots[n];
    slot.surname = platform::ToCapitals(surname);
    slot.next_name = platform::ToCapitals(console.SameLinePrompt("   next: "));
    slot.least_name = platform::ToCapitals(console.PlainPrompt("   least: "));
    ++n;
  }
  return kMaxNames;
}

// The not-found line, when nothing was printed for the name: its status message is still set.
void EmitNotFound(shell::Session& session) {
  const std::string& message = session.status.message();
  if (message.empty()) return;
  std::string line(kNotFoundIndent, ' ');
  line += kNotFound;
  line += std::string_view(message).substr(kSearchingFor.size());
  session.output.EmitLine(line);
}

// Looks through the open data file for the requested name. From the top a record is read
// first; on resume the record in the record storage is tested first.
void NameScan(shell::Session& session, const RequestedName& name, bool resume) {
  database::Record& record = session.record;
  for (;; resume = false) {
    if (!resume) {
      if (session.data.AtEnd()) {
        EmitNotFound(session);
        return;
      }
      session.data.Read(&record);
    }
    const int order = SurnameOrder(name.surname, record.surname);
    if (order < 0) continue;
    if (order > 0) {
      EmitNotFound(session);
      return;
    }
    if (!NamePartMatches(name.next_name, record.next_name)) continue;
    if (!NamePartMatches(name.least_name, record.least_name)) continue;
    session.status.message().clear();
    database::PrintEntry(session.output, session.tables, session.data, record);
  }
}

// Whether the name may go on in the file the previous name left open, from the record that
// stopped the previous scan. Between plain surnames that holds when the surname sorts strictly
// after the previous one: the previous scan passed only records that sort before it. A prefix
// name breaks that: the prefix KORV passes KORVA and KORVEN, which sort after "KORV?" but are
// what a following KORVEN needs; a surname KORVEN passes its own records, which a following
// prefix KORVEN needs. So when either of the two is a prefix name and the one's letters begin
// with the other's prefix, the file is read again from the top.
bool MayResume(const RequestedName& previous, const RequestedName& current) {
  if (platform::CompareBytes(current.surname, previous.surname) <= 0) return false;
  const std::string_view previous_key = SurnameKey(previous.surname);
  const std::string_view current_key = SurnameKey(current.surname);
  if (IsPrefixName(previous.surname) && current_key.starts_with(previous_key)) return false;
  if (IsPrefixName(current.surname) && previous_key.starts_with(current_key)) return false;
  return true;
}

}  // namespace

void SortNames(NameList& names) {
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int k = 1; k < names.count; ++k) {
      if (platform::CompareBytes(names.slots[k].surname, names.slots[k + 1].surname) > 0) {
        std::swap(names.slots[k], names.slots[k + 1]);
        exchanged = true;
      }
    }
  }
}

void RunNameSearch(shell::Session& session) {
  screen::Console& console = session.console;
  session.names.count = EnterNames(console, session.names);
  console.ClearText();
  console.LineEnd();
  if (session.names.count == 0) return;
  SortNames(session.names);
  SearchNames(session);
}

void SearchNames(shell::Session& session) {
  NameList& names = session.names;
  const int count = std::min(names.count, kMaxNames);
  for (int i = 1; i <= count; ++i) {
    const RequestedName& name = names.slots[i];
    const std::optional<int> file = session.tables.FileLookup(name.surname);
    if (!file) throw platform::ReturnToMenu{};
    const std::string file_code = session.tables.FileCode(*file);

    std::string& message = session.status.message();
    message = std::string(kSearchingFor) + name.surname + "  " + name.next_name + " " +
              name.least_name + " ";
    if (file_code == names.open_file_code && session.data.is_open() &&
        MayResume(names.slots[i - 1], name)) {
      session.status.ShowMessage(message);
      NameScan(session, name, /*resume=*/true);
    } else {
      OpenSearchFile(session, file_code);
      session.status.ShowMessage(message);
      if (names.search_kind == 2) {
        LeadingLettersScan(session);
      } else {
        NameScan(session, name, /*resume=*/false);
      }
    }
    names.open_file_code = file_code;
    database::RecordDisk(session.disks);
  }
  session.status.FinishSearch();
}

}  // namespace searches
