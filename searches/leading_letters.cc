#include "searches/leading_letters.h"

#include <string>
#include <string_view>

#include "platform/text.h"
#include "searches/name_search.h"
#include "shell/session.h"

namespace searches {
namespace {

constexpr std::size_t kMinLetters = 3;  // every surname with the same three letters is in one file

}  // namespace

void RunLeadingLettersSearch(shell::Session& session) {
  screen::Console& console = session.console;
  std::string letters;
  for (;;) {
    letters = console.PlainPrompt("leading letters of most significant name: ");
    if (letters.empty()) return;
    if (letters.size() >= kMinLetters) break;
    console.Write("three or more letters required");
    console.LineEnd();
  }
  RequestedName& slot = session.names.slots[1];
  slot.surname = platform::ToCapitals(letters);
  slot.next_name =
      platform::ToCapitals(console.PlainPrompt("leading letters of next name (optional): "));
  slot.least_name.clear();
  session.names.count = 1;
  SearchNames(session);
}

void LeadingLettersScan(shell::Session& session) {
  const RequestedName& slot = session.names.slots[1];
  const std::string_view letters = slot.surname;
  const std::string_view next_letters = slot.next_name;
  database::Record& record = session.record;
  while (!session.data.AtEnd()) {
    session.data.Read(&record);
    const std::string_view leading = std::string_view(record.surname).substr(0, letters.size());
    const int order = platform::CompareBytes(leading, letters);
    if (order < 0) continue;
    if (order > 0) return;
    if (!record.next_name.empty() && !record.next_name.starts_with(next_letters)) continue;
    if (record.Continues()) continue;  // an entry is listed once, by its last record
    session.console.Write(record.surname + "   " + record.next_name + "  " + record.least_name);
    session.console.LineEnd();
    session.output.CountLine();
  }
}

}  // namespace searches
