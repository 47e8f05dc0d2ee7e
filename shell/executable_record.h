// The stored configuration record inside the program's own executable file, found and
// rewritten in the file's bytes. The record window starts at the file offset of the ELF section
// ".appcfg", where the build places the record, and the record is looked for only there, by its
// marker: the first four characters of the record being written.
#ifndef QUORBIX_SHELL_EXECUTABLE_RECORD_H_
#define QUORBIX_SHELL_EXECUTABLE_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Files;
class ImageFile;
}  // namespace platform

namespace shell {

constexpr std::size_t kRecordWindowSize = 400;

// The file offset of the ".appcfg" section of a little-endian ELF64 image; nullopt for other
// bytes, for an image without that section, and for a section without bytes in the file.
std::optional<std::size_t> RecordWindowStart(std::string_view image);

// The record window start of the running program's own image; nullopt when it cannot be read.
std::optional<std::size_t> RunningRecordWindowStart();

// Where PatchRecord would write the record in the image file, which is read only at its
// section table and its window: the first occurrence of marker inside the window. nullopt for
// an image without a window or without the marker in it; Failure(62) for a file that ends
// inside the window or inside the record.
std::optional<std::uint64_t> RecordPosition(const platform::ImageFile& image,
                                            std::string_view marker,
                                            std::optional<std::size_t> window_if_none);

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
// killed rewrite only when its name is exactly that and it carries the record's marker or is
// empty.
constexpr std::string_view kNewExecutablePrefix = ".quorbix-new-program~";
bool IsNewExecutableName(std::string_view name);

// Rewrites the executable at host_path with the record patched in, without ever leaving two
// program files: the new file is written beside it (its record first, so that even a copy cut
// short is known as the program's own) and renamed over the old name in one step
// (platform::ReplaceFile), which replaces a symbolic link there by the file itself and never
// writes the file the link led to; then, with new_name given, that file is renamed to
// new_name in the same directory, never over a file that has it. A name that an entry has
// already is Failure(58) before anything changes (one taken between that look and the rename
// is 58 too, the new record then under the old name). A kill at any moment leaves one program
// file: the old one, or the new one under the old name or the new. First the copies that a
// rewrite killed halfway left beside it are removed: files named by kNewExecutablePrefix
// exactly that carry the marker (or are empty) and that no other run is writing. An image without its own
// section table has its window where the running program has it, so one cut short inside the
// window is Failure(62). False when the marker is not in the window: nothing is written or
// renamed. Every failure before the replacement leaves the old file as it was and no new file
// behind, and throws the failure, which names the file and its directory: 53 for a missing
// file, 70 for a file without write permission (a symbolic link has none of its own) or a
// directory that cannot take the new file, 61 for a full disk, ... The file is read and
// replaced through files.
bool WriteRecordBack(platform::Files& files, const std::string& host_path,
                     std::string_view record, const std::string& new_name = "");

// Writes the record into the executable at host_path where it stands, for a directory that
// cannot take a new file: one write over the stored record, then a flush to the disk. Only the
// file's window and section table are read. False when the marker is not in the window:
// nothing is written. The file must be a regular file of one name: a symbolic link or a file
// with other names (which might lie anywhere) is not written, Failure(70). Other failures as
// WriteRecordBack's: 53, 70 for a file that may not be written (the running program's own file,
// where the kernel refuses to write it), 62, ...; each names the file and its directory.
bool PatchRecordInPlace(platform::Files& files, const std::string& host_path,
                        std::string_view record);

}  // namespace shell

#endif  // QUORBIX_SHELL_EXECUTABLE_RECORD_H_
