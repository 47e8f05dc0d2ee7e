/*
 * Copies result text to the screen and, as the switches say, to the printer and the open file, and
 * pages the screen copy. EmitLine steps the paging counter through CountLine, which counts nothing
 * while a copy is switched on unless a page break is forced. The constructor gives the console a
 * callback into this object, so the destructor has to take it back. An N at the page prompt leaves
 * by an exception.
 */
#include "screen/output.h"

#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/printer.h"

namespace screen {
namespace {
constexpr int kPageLines = 20;
constexpr int kMoreColumn = 50;
constexpr std::string_view kMore = " more ";
constexpr std::string_view kLineEnd = "\r\n";  // printer (the file adds its own)
}  // namespace

Output::Output(Console& console, platform::Printer& printer)
    : console_(console), printer_(printer) {
  console_.set_output_flush([this](bool only_if_due) { FlushFile(only_if_due); });
}

// The file (a member) is flushed and closed after this, without its end mark.
Output::~Output() { console_.set_output_flush(nullptr); }

void Output::FlushFile(bool only_if_due) {
  if (file_ == nullptr) return;
  if (only_if_due) {
    file_->FlushIfDue();
  } else {
    file_->Flush();
  }
}

void Output::OpenFile(std::string name, std::unique_ptr<platform::AppendFile> file) {
  file_name_ = std::move(name);
  file_ = std::move(file);
}

void Output::CloseFile() {
  file_name_.clear();
  if (file_ == nullptr) return;
  // Moved out first, so that no file counts as open even if Close throws.
  std::unique_ptr<platform::AppendFile> file = std::move(file_);
  file->Close(/*end_mark=*/true);
}

void Output::Abandon() { throw platform::ReturnToMenu{.abandoned = true}; }

void Output::StartPage() { paging_.line_counter = 0; }

// Sets 19, so the next counted line makes 20 and 20 % 20 == 0 brings the prompt.
void Output::PromptAfterNextLine() { paging_.line_counter = kPageLines - 1; }

void Output::CopyToPrinterAndFile(std::string_view text) {
  if (switches_.printer) printer_.Write(text);
  if (switches_.file && file_ != nullptr) file_->Write(text);
}

void Output::EmitText(std::string_view text) {
  console_.Write(text);
  CopyToPrinterAndFile(text);
}

void Output::EmitLine(std::string_view text) {
  console_.Write(text);
  console_.LineEnd();
  CountLine();
  if (switches_.printer) {
    std::string line(text);
    line += kLineEnd;
    printer_.Write(line);
  }
  if (switches_.file && file_ != nullptr) file_->WriteLine(text);
}

void Output::CountLine() {
  if ((switches_.printer || switches_.file) && !paging_.force) return;
  ++paging_.line_counter;
  if (paging_.line_counter % kPageLines != 0) return;
  console_.SaveCursor();
  console_.MoveTo(base::kStatusRow, kMoreColumn);
  console_.MoreColours();
  console_.Write(kMore);
  const uint8_t key = console_.WaitKey();
  console_.NormalColours();
  if (key == 'N' || key == 'n') Abandon();
  console_.MoveTo(base::kStatusRow, kMoreColumn);
  console_.Write(std::string(kMore.size(), ' '));
  console_.RestoreCursor();
}

void Output::ForcePageBreak() {
  PromptAfterNextLine();
  paging_.force = true;
  try {
    CountLine();
  } catch (...) {
    // An N at the prompt throws through here; with force left on, later lines would page even
    // while a copy is switched on.
    paging_.force = false;
    throw;
  }
  paging_.force = false;
}

}  // namespace screen
