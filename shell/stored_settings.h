// The settings record stored in a program file, read and carried over from outside the running
// program: what the quorbix command's --show-config prints and what its --upgrade keeps.
#ifndef QUORBIX_SHELL_STORED_SETTINGS_H_
#define QUORBIX_SHELL_STORED_SETTINGS_H_

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Files;
}  // namespace platform

namespace shell {

// The 15 characters of the record stored in an image: at the first marker inside its own
// record window. nullopt for an image without a window (no section table, not this program)
// or without a marker in it, and for one that ends inside the record.
std::optional<std::string> RecordIn(std::string_view image);
// The same for the program file at host_path, of which only the section table and the record
// window are read, whatever its size. Throws the host's failure when it cannot be read (53,
// 70, 57, ...).
std::optional<std::string> RecordInFile(const std::string& host_path);

// The record decoded as the program decodes it, one line each, in UTF-8:
//   cover name: archive
//   reverse video: yes
//   disk type: 3.5 inch 720K floppy (prompts for 2 data disks)
//   floppy drive: C
std::string DescribeRecord(std::string_view record);

enum class Carried {
  kReplaced,
  kUnchanged,       // the file holds exactly the bytes it would get: nothing is written
  kNoRecordInFile,  // the file is no program carrying a record: nothing is written
  kNoWindowInImage,  // the new image has no record window with a marker: nothing is written
  kUnderWay          // a run's "R" holds the file's directory: nothing is read or written
};

// Replaces the program file at host_path by program_image carrying the record the file holds
// now, keeping the file's name, mode bits and (where allowed) owner and group, in one step,
// under the directory's lock that "R" takes (so that no rewrite of the program's own runs
// meanwhile)
// (platform::WholeFiles::Replace). The file is read only at its record and, when its size is the new
// image's, compared piece by piece: never held whole. Throws the host's failure (53, 70, 61,
// ...) when the file cannot be read or replaced; the file then stays as it was.
Carried CarryRecordInto(platform::Files& files, const std::string& program_image,
                        const std::string& host_path);

}  // namespace shell

#endif  // QUORBIX_SHELL_STORED_SETTINGS_H_
