// The output file selection: chosen by an "F" in the menu selection, opened for appending, kept
// open by the output from one command to the next, closed with one byte 26.
#ifndef QUORBIX_SCREEN_OUTPUT_FILE_H_
#define QUORBIX_SCREEN_OUTPUT_FILE_H_

#include <string>
#include <vector>

#include "platform/files.h"
#include "screen/output.h"
#include "screen/status_line.h"

namespace screen {

// Asks for the name and opens the file into the output, or turns file output off on an empty
// first answer. reserved_names are the data files' names, refused as output file names.
void SelectOutputFile(Output& output, StatusLine& status, platform::Files& files, int disk_type,
                      char drive_letter, const std::vector<std::string>& reserved_names);

}  // namespace screen

#endif  // QUORBIX_SCREEN_OUTPUT_FILE_H_
