// The output file: chosen by an "F" in the menu selection, opened for appending, kept open
// from one command to the next, closed with one byte 26.
#ifndef QUORBIX_SCREEN_OUTPUT_FILE_H_
#define QUORBIX_SCREEN_OUTPUT_FILE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "screen/output.h"
#include "screen/status_line.h"

namespace screen {

struct OutputFile {
  std::string name;                          // in capitals; the "last filename"
  std::unique_ptr<platform::AppendFile> file;  // open while not null
  bool open() const { return file != nullptr; }
};

// Asks for the name and opens the file, or turns file output off on an empty first answer.
// reserved_names are the data files' names, refused as output file names.
void SelectOutputFile(OutputFile& output_file, Output& output, StatusLine& status,
                      platform::Files& files, int disk_type, char drive_letter,
                      const std::vector<std::string>& reserved_names);
// Writes the end mark and closes the file, if one is open.
void CloseOutputFile(OutputFile& output_file, Output& output);

}  // namespace screen

#endif  // QUORBIX_SCREEN_OUTPUT_FILE_H_
