#include "searches/phonetic_search.h"

#include <optional>
#include <string>

#include "platform/byte_scan.h"
#include "platform/text.h"
#include "screen/console.h"
#include "screen/output.h"
#include "searches/file_scan.h"
#include "searches/phonetic_code.h"

namespace searches {
namespace {

constexpr std::size_t kMinSpelling = 3;

}  // namespace

void RunPhoneticSearch(const SearchContext& context) {
  screen::Console& console = context.console;
  const std::string spelling =
      platform::ToCapitals(console.PlainPrompt("probable spelling of most significant name: "));
  if (spelling.size() < kMinSpelling) return;
  const char first = spelling[0];
  const std::string target = PhoneticCode(spelling, std::nullopt);

  // The file before the first code of a letter can already hold its surnames ("RUT" holds SA...).
  const std::optional<int> first_file = context.tables.FileLookup(std::string(1, first) + "AA");
  if (!first_file) return;
  const std::optional<int> last_file = context.tables.FileLookup(std::string(1, first) + "ZZ");

  // The last coded surname and its code, carried from record to record and from file to file.
  std::string remembered;
  std::string code;
  // While the remembered surname came from a plain line and cannot be listed, the lines that
  // begin with it and a comma (the same surname, so the same code) are passed over in runs.
  PassableRuns runs;
  const auto remember = [&](std::string_view surname, bool plain) {
    if (surname != remembered) {
      code = PhoneticCode(surname, target);
      remembered.assign(surname);
    }
    runs.start.clear();
    if (plain && code != target) runs.start.append(surname).push_back(',');
  };
  // A plain line is coded from its bytes as a record read whole is (the remembered surname
  // included); it matters only when it is listed.
  const auto cannot_matter = [&](const database::LineRecord& line) {
    const std::string_view surname = line.surname();
    if (surname.empty() || surname[0] != first) return true;
    remember(surname, true);
    return code != target || line.Continues();
  };
  // Lists the last record of every entry whose surname has the first character and the code.
  ForEachRecord(context, *first_file, *last_file, ScanDisplay::kFileCode, ScanUnit::kRecord, runs,
                cannot_matter, [&](const database::Record& record) {
                  if (record.surname.empty() || record.surname[0] != first) return;
                  remember(record.surname, false);
                  if (code == target && !record.Continues()) {
                    console.Write(record.surname + "   " + record.next_name + "  " +
                                  record.least_name);
                    console.LineEnd();
                    context.output.CountLine();
                  }
                });
  context.status.FinishSearch();
}

}  // namespace searches
