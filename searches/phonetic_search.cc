#include "searches/phonetic_search.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "database/line_scan.h"
#include "screen/console.h"
#include "searches/file_scan.h"
#include "searches/phonetic_code.h"

namespace searches {
namespace {

constexpr std::size_t kMinSpelling = 3;

// The first letters a surname may begin with to be listed: the first letter of the spelling,
// and its other case when code page 437 holds it in both (base::SameLetters).
class FirstLetters {
 public:
  explicit FirstLetters(char first) {
    const uint8_t capital = base::AccentedCapital(static_cast<uint8_t>(first));
    for (int b = 0; b < 256; ++b) {
      begins_[b] = base::AccentedCapital(static_cast<uint8_t>(b)) == capital;
    }
  }
  bool Begin(std::string_view surname) const {
    return !surname.empty() && begins_[static_cast<uint8_t>(surname[0])];
  }

 private:
  std::array<bool, 256> begins_{};
};

// The surnames that cannot be listed: another first character, or another code.
struct Unlisted {
  const FirstLetters* first;
  std::string target;
  // field: a line's surname field as it stands; blanks and tabs before it and blanks after it
  // are no part of the surname. Sorted surnames share their first bytes: the answer rests on
  // the blanks before the surname and the letters it was coded from, when they are not all of
  // it (the first letter alone, when that is not the one asked for).
  static database::FieldAnswer Passable(const void* context, std::string_view field) {
    const Unlisted& self = *static_cast<const Unlisted*>(context);
    std::size_t begin = 0;
    while (begin < field.size() && (field[begin] == ' ' || field[begin] == '\t')) ++begin;
    std::size_t end = field.size();
    while (end > begin && field[end - 1] == ' ') --end;
    const std::string_view surname = field.substr(begin, end - begin);
    if (surname.empty()) return true;
    if (!self.first->Begin(surname)) return {true, begin + 1};
    std::size_t looked_at;
    const bool listed = HasPhoneticCode(surname, self.target, &looked_at);
    if (looked_at >= surname.size()) return !listed;
    return {!listed, begin + looked_at};
  }
};

}  // namespace

std::optional<PhoneticRequest> AskPhoneticRequest(screen::Console& console) {
  std::string spelling =
      base::ToFullCapitals(console.PlainPrompt("probable spelling of most significant name: "));
  if (spelling.size() < kMinSpelling) return std::nullopt;
  return PhoneticRequest{std::move(spelling)};
}

std::optional<int> SearchPhonetic(const SearchContext& context, const PhoneticRequest& request,
                                  AnswerSink& sink) {
  const std::string& spelling = request.spelling;
  if (spelling.empty()) return std::nullopt;
  const char first = spelling[0];
  const FirstLetters first_letters(first);
  const std::string target = PhoneticCode(spelling, std::nullopt);

  // The file before the first code of a letter can already hold its surnames ("RUT" holds SA...).
  const std::optional<int> first_file = context.tables.FileLookup(std::string(1, first) + "AA");
  if (!first_file) return std::nullopt;
  const std::optional<int> last_file = context.tables.FileLookup(std::string(1, first) + "ZZ");

  // The last coded surname and its code, carried from record to record and from file to file.
  std::string remembered;
  std::string code;
  const auto remember = [&](std::string_view surname) {
    if (surname != remembered) {
      code = PhoneticCode(surname, target);
      remembered.assign(surname);
    }
  };
  // A line whose surname has another first character or another code cannot be listed; such
  // lines are passed over in runs, each new surname coded on the bytes of the line. The code
  // depends on the surname alone, so it is the one the remembered surname would give.
  const Unlisted unlisted{&first_letters, target};
  PassableRuns runs;
  runs.field_test = {Unlisted::Passable, &unlisted};
  runs.quoted = true;  // a quoted field after the surname leaves its line passable
  // A plain line is coded from its bytes as a record read whole is (the remembered surname
  // included); it matters only when it is listed.
  const auto cannot_matter = [&](const database::LineRecord& line) {
    const std::string_view surname = line.surname();
    if (!first_letters.Begin(surname)) return true;
    remember(surname);
    return code != target || line.Continues();
  };
  // Lists the last record of every entry whose surname has the first character and the code.
  int listed = 0;
  std::string line;
  ForEachRecord(context, sink, *first_file, *last_file, ScanDisplay::kFileCode, ScanUnit::kRecord, runs,
                cannot_matter, [&](const database::Record& record) {
                  if (!first_letters.Begin(record.surname)) return;
                  remember(record.surname);
                  if (code == target && !record.Continues()) {
                    ++listed;
                    ListedLine(record, &line);
                    sink.Listed(record, line);
                  }
                });
  sink.Totals({listed, 0});
  return listed;
}

}  // namespace searches
