// The stored configuration record inside the program's own executable file, found and
// rewritten in the file's bytes. The record window starts at the file offset of the ELF section
// ".appcfg", where the build places the record, and the record is looked for only there, by its
// marker: the first four characters of the record being written.
#ifndef QUORBIX_SHELL_EXECUTABLE_RECORD_H_
#define QUORBIX_SHELL_EXECUTABLE_RECORD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Files;
}  // namespace platform

namespace shell {

constexpr std::size_t kRecordWindowSize = 400;

// The file offset of the ".appcfg" section of a little-endian ELF64 image; nullopt for other
// bytes, for an image without that section, and for a section without bytes in the file.
std::optional<std::size_t> RecordWindowStart(std::string_view image);

// The record window start of the running program's own image; nullopt when it cannot be read.
std::optional<std::size_t> RunningRecordWindowStart();

// Writes the record over the first occurrence of its marker inside the record window of the
// image. The window starts where the image's own section table puts it; an image without one
// (cut short, so that its section table is gone, or not this program at all) has its window at
// window_if_none when that is given. False when the image has no window or the window holds no
// marker: nothing changes. Throws Failure(62) when the image ends inside the window or inside
// the record.
// *at, when given, is where the record went.
bool PatchRecord(std::string* image, std::string_view record,
                 std::optional<std::size_t> window_if_none = std::nullopt,
                 std::size_t* at = nullptr);

// The name a rewrite's new file has until it takes the executable's name: this prefix, then six
// letters and digits. No user names a file so; a file is taken for a copy left behind by a
// killed rewrite only when its name is exactly that and it carries the record's marker.
constexpr std::string_view kNewExecutablePrefix = ".quorbix-new-program~";
bool IsNewExecutableName(std::string_view name);

// Rewrites the executable at host_path with the record patched in, in one step: the new file
// is written beside it (its record first, so that even a copy cut short is known as the
// program's own), then given the name new_name in the same directory (58 when a file has it,
// with nothing changed) and the old name removed; new_name empty keeps the name, the new file
// renamed over the old one (platform::WholeFiles::ReplaceAs). First the copies that a rewrite killed
// halfway left beside it are removed: files named by kNewExecutablePrefix exactly that carry
// the marker and that no other run is writing. An image without its own section table has its
// window where the running program has it, so one cut short inside the window is Failure(62).
// False when the marker is not in the window: nothing is written or renamed. Every failure
// leaves the old file as it was and no new file behind, and throws the failure, which names
// the file and its directory: 53 for a missing file, 70 for a file without write permission or
// a directory that cannot take the new file, 61 for a full disk, ... The file is read and
// replaced through files.
bool WriteRecordBack(platform::Files& files, const std::string& host_path,
                     std::string_view record, const std::string& new_name = "");

}  // namespace shell

#endif  // QUORBIX_SHELL_EXECUTABLE_RECORD_H_
