/*
 * Turns comma-separated text into rows and rows back into text. The parser makes one pass over the
 * bytes, closing a field at a comma and a row at a line end or at the end of the text. Faults go
 * to the caller's list while parsing goes on, so one call can report several. The writer works
 * field by field and quotes by the characters a field holds.
 */
#include "quorbix_db/csv.h"

#include <cstdint>

namespace dbtools {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence at the start of text, or 0 when it is not one (overlong
// forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8Length(std::string_view text) {
  const auto b = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  // The first byte is read unchecked, so text must not be empty; IsUtf8 calls this only while
  // bytes remain.
  const uint8_t lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  uint32_t code;
  // C0 and C1 are refused as leads: they could only spell code points below 0x80, which take one
  // byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
    code = (code << 6) | (b(i) & 0x3F);
  }
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000)) return 0;
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8Length(text.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::vector<CsvRow> ParseCsv(std::string_view text, std::vector<CsvFault>* faults) {
  std::vector<CsvRow> rows;
  ForEachCsvRow(text, faults, [&](const CsvRow& row) { rows.push_back(row); });
  return rows;
}

void ForEachCsvRow(std::string_view text, std::vector<CsvFault>* faults,
                   const std::function<void(const CsvRow&)>& on_row) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  int last_row = 0;  // the number of the row last handed on
  CsvRow row;
  row.row = 1;
  std::string field;
  bool field_started = false;  // the row holds something: a byte, or a comma
  std::size_t i = 0;
  // The column is the number of fields already closed plus one, so a fault must be raised before
  // its field is pushed.
  const auto fault = [&](std::string rule) {
    faults->push_back({row.row, static_cast<int>(row.fields.size()) + 1, std::move(rule)});
  };
  const auto end_field = [&] {
    if (!IsUtf8(field)) fault("not UTF-8 text");
    row.fields.push_back(std::move(field));
    field.clear();
  };
  const auto end_row = [&] {
    if (field_started || !row.fields.empty()) {
      end_field();
      // The same row object is cleared and filled again afterwards, so on_row must copy what it
      // wants to keep.
      on_row(row);
      last_row = row.row;
    }
    row.fields.clear();
    // last_row moves only when a row is handed on, so an empty line uses up no number.
    row.row = last_row + 1;
    field_started = false;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && field.empty()) {
      // A quoted field: up to the lone closing quote; "" stands for one quote.
      field_started = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        field.push_back(text[i++]);
      }
      if (!closed) {
        fault("a quote left open at the end of the text");
        break;
      }
      // The stray text is dropped up to the next comma or line end: "ab"c gives the field ab and
      // one fault.
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
        fault("text after the closing quote");
        while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') ++i;
      }
      continue;
    }
    if (c == ',') {
      field_started = true;
      end_field();
      ++i;
    } else if (c == '\r' || c == '\n') {
      // CR LF counts as one line end; a lone CR ends a row as well.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      end_row();
    } else {
      if (c == '"') fault("a quote inside an unquoted field");
      field_started = true;
      field.push_back(c);
      ++i;
    }
  }
  // Hands on a last row that has no line end; after a closing line end it finds nothing to hand
  // on.
  end_row();
}

std::string CsvField(std::string_view value) {
  const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back(',');
    line += CsvField(fields[i]);
  }
  line += "\r\n";
  return line;
}

}  // namespace dbtools
