// The output file selection: chosen by an "F" in the menu selection, opened for appending, kept
// open by the output from one command to the next, closed with one byte 26.
#ifndef QUORBIX_SCREEN_OUTPUT_FILE_H_
#define QUORBIX_SCREEN_OUTPUT_FILE_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screen/output.h"
#include "screen/status_line.h"

namespace screen {

// The host paths of the files the program reads and never writes: the data files of the
// current configuration, HELP.DOC and the program's own executable. Asked for only when an
// answer names a file that exists.
using ProtectedFiles = std::function<std::vector<std::string>()>;

// Asks for the name and opens the file into the output, or turns file output off on an empty
// first answer. reserved_names are the data files' names, refused as typed; an answer that
// reaches one of the protected files by any other spelling (a point, a path, a link) is refused
// alike. A file that another run holds open is refused as in use.
void SelectOutputFile(Output& output, StatusLine& status, platform::Files& files, int disk_type,
                      char drive_letter, const std::vector<std::string>& reserved_names,
                      const ProtectedFiles& protected_files = nullptr);

}  // namespace screen

#endif  // QUORBIX_SCREEN_OUTPUT_FILE_H_
