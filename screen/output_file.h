// The output file selection: chosen by an "F" in the menu selection, opened for appending, kept
// open by the output from one command to the next, closed with one byte 26.
#ifndef QUORBIX_SCREEN_OUTPUT_FILE_H_
#define QUORBIX_SCREEN_OUTPUT_FILE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "screen/output.h"
#include "screen/status_line.h"

namespace screen {

// What the output file must never be: the files the program reads and never writes (the data
// files of the configuration, HELP.DOC, the program's own executable), the directory of the
// data-disk drive, the data files' names where the program would read them. Asked for at
// every open.
using ProtectedFiles = std::function<platform::WriteGuard()>;

// The output file's name as the program opens it and shows it for a typed answer: the letters
// as capitals, each component without the points that end it (platform::DropTrailingPoints),
// so that "out.." and "OUT." are both OUT, shown as the file made is named.
std::string TypedOutputName(std::string_view answer);

// Asks for the name and opens the file into the output, or turns file output off on an empty
// first answer. data_drive is the drive of the data disks in a floppy configuration (nullopt on
// a hard disk), where no output file may lie. reserved_names are the data files' names, refused as typed; the file opened is
// checked with the guard, so that one reaching a protected file by any other spelling (a point,
// a path, a link, even one put in place while the answer is checked) is refused alike, and one
// in the data drive's directory like the drive letter. A file that another run holds open is
// refused as in use, and one that cannot be opened as a writable regular file is refused too.
// Every refusal asks again, the file that was open before still open.
void SelectOutputFile(Output& output, StatusLine& status, platform::Files& files,
                      std::optional<char> data_drive,
                      const std::vector<std::string>& reserved_names,
                      const ProtectedFiles& protected_files = nullptr);

}  // namespace screen

#endif  // QUORBIX_SCREEN_OUTPUT_FILE_H_
