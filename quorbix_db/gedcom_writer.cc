#include "quorbix_db/gedcom_writer.h"

#include "base/cp437.h"
#include "database/tables.h"
#include "quorbix_db/record_rules.h"

#ifndef QUORBIX_VERSION
#error "the build defines QUORBIX_VERSION from the project's version"
#endif

namespace dbtools {
namespace {

constexpr std::size_t kGroupLength = 6;  // a country code and two two-digit years
constexpr std::string_view kSubmitter = "@U@";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsYear(std::string_view two) { return IsDigit(two[0]) && IsDigit(two[1]); }

// A source code's place among the codes AA to ZZ, or -1 for what is not two capitals.
int CodeNumber(std::string_view code) {
  if (code.size() != 2 || !IsCapital(code[0]) || !IsCapital(code[1])) return -1;
  return (code[0] - 'A') * 26 + (code[1] - 'A');
}

void AppendUtf8(std::string_view cp437, std::string* out) {
  for (char c : cp437) {
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) {
      out->push_back(c);
    } else {
      base::AppendUtf8(base::Cp437ToUnicode(static_cast<uint8_t>(c)), out);
    }
  }
}

// Where the piece of text from start ends: as far as a line takes, then back to a place that
// is neither inside a character nor beside a blank; without such a place, back only to a
// character's start.
std::size_t PieceEnd(std::string_view text, std::size_t start) {
  std::size_t end = start;
  std::size_t bytes = 0;
  while (end < text.size() && bytes + (text[end] == '@' ? 2 : 1) <= GedcomWriter::kLineValue) {
    bytes += text[end] == '@' ? 2 : 1;
    ++end;
  }
  if (end == text.size()) return end;  // the whole rest fits
  for (std::size_t at = end; at > start + 1; --at) {
    if (!IsContinuationByte(text[at]) && text[at] != ' ' && text[at - 1] != ' ') return at;
  }
  while (end > start + 1 && IsContinuationByte(text[end])) --end;
  return end;
}

void AppendEscaped(std::string_view text, std::string* out) {
  for (char c : text) {
    out->push_back(c);
    if (c == '@') out->push_back('@');
  }
}

}  // namespace

std::string GedcomPersonId(std::string_view file_code, long first_record) {
  return "I" + std::string(file_code) + std::to_string(first_record);
}

GedcomWriter::GedcomWriter(const database::Tables& tables, std::ostream& out)
    : tables_(tables), out_(out) {
  out_ << "0 HEAD\n"
          "1 SOUR QUORBIX\n"
          "2 VERS " QUORBIX_VERSION "\n"
          "2 NAME Quorbix\n"
          "1 SUBM " << kSubmitter << "\n"
          "1 GEDC\n"
          "2 VERS 5.5.1\n"
          "2 FORM LINEAGE-LINKED\n"
          "1 CHAR UTF-8\n"
          "0 " << kSubmitter << " SUBM\n"
          "1 NAME Quorbix\n";
}

void GedcomWriter::Line(int level, std::string_view tag, std::string_view utf8) {
  if (utf8.size() <= kLineValue && utf8.find('@') == std::string_view::npos) {
    // The value of nearly every line: on the line as it is.
    text_ += static_cast<char>('0' + level);
    text_ += ' ';
    text_ += tag;
    if (!utf8.empty()) {
      text_ += ' ';
      text_ += utf8;
    }
    text_ += '\n';
    return;
  }
  std::size_t start = 0;
  do {
    const std::size_t end = PieceEnd(utf8, start);
    // The pieces after the first go one level down, as CONC lines of the first.
    text_ += static_cast<char>('0' + (start == 0 ? level : level + 1));
    text_ += ' ';
    text_ += start == 0 ? tag : std::string_view("CONC");
    if (end > start) {
      text_ += ' ';
      AppendEscaped(utf8.substr(start, end - start), &text_);
    }
    text_ += '\n';
    start = end;
  } while (start < utf8.size());
}

void GedcomWriter::Person(const GedcomPerson& person) {
  BeginPerson(person);
  Citations(person.sources);
}

void GedcomWriter::BeginPerson(const GedcomPerson& person) {
  text_.assign("0 @");
  text_ += GedcomPersonId(person.file_code, person.first_record);
  text_ += "@ INDI\n";
  given_.clear();
  AppendUtf8(person.next_name, &given_);
  if (!person.least_name.empty()) {
    if (!given_.empty()) given_ += ' ';
    AppendUtf8(person.least_name, &given_);
  }
  surname_.clear();
  AppendUtf8(person.surname, &surname_);
  value_.assign(given_);
  if (!given_.empty()) value_ += ' ';
  value_ += '/';
  value_ += surname_;
  value_ += '/';
  Line(1, "NAME", value_);
  if (!given_.empty()) Line(2, "GIVN", given_);
  if (!surname_.empty()) Line(2, "SURN", surname_);

  // Whole groups, and a country code left at the end without its years.
  for (std::size_t at = 0; at + 2 <= person.countries.size(); at += kGroupLength) {
    const std::string_view group = person.countries.substr(at, kGroupLength);
    text_ += "1 RESI\n";
    if (group.size() == kGroupLength && IsYear(group.substr(2, 2)) && IsYear(group.substr(4, 2))) {
      value_.assign("19");
      value_ += group.substr(2, 2);
      if (group.substr(2, 2) != group.substr(4, 2)) {
        value_.insert(0, "FROM ");
        value_ += " TO 19";
        value_ += group.substr(4, 2);
      }
      Line(2, "DATE", value_);
    }
    value_.clear();
    AppendUtf8(tables_.CountryName(group.substr(0, 2)), &value_);
    Line(2, "PLAC", value_);
  }
  out_ << text_;
}

void GedcomWriter::Citations(std::string_view sources) {
  text_.clear();
  for (const database::Citation& citation : ParseSources(sources).citations) {
    const int code = CodeNumber(citation.source_code());
    if (code < 0) continue;  // no source record could carry it
    cited_.set(static_cast<std::size_t>(code));
    text_ += "1 SOUR @S";
    text_ += citation.source_code();
    text_ += "@\n";
    value_.clear();
    AppendUtf8(citation.issue(), &value_);
    if (!citation.pages().empty()) {
      if (!value_.empty()) value_ += ", ";
      AppendUtf8(citation.pages(), &value_);
    }
    if (!value_.empty()) Line(2, "PAGE", value_);
  }
  out_ << text_;
}

void GedcomWriter::Finish() {
  text_.clear();
  for (std::size_t code = 0; code < cited_.size(); ++code) {
    if (!cited_.test(code)) continue;
    const std::string letters{static_cast<char>('A' + code / 26), static_cast<char>('A' + code % 26)};
    text_ += "0 @S" + letters + "@ SOUR\n";
    const std::string& title = tables_.SourceTitle(database::Tables::SourceIndex(letters));
    if (!title.empty()) {
      value_.clear();
      AppendUtf8(title, &value_);
      Line(1, "TITL", value_);
    }
  }
  text_ += "0 TRLR\n";
  out_ << text_;
}

}  // namespace dbtools
