// Directories laid out inside a held directory (platform/held_directory.h): what one holds,
// its subdirectories reached without following a symbolic link, and trees removed and files
// linked in without ever leaving it. The database tool lays out its floppy disk directories
// this way, so that a link on the path it was given, swapped meanwhile, leads nothing astray.
#ifndef QUORBIX_PLATFORM_DIRECTORY_TREE_H_
#define QUORBIX_PLATFORM_DIRECTORY_TREE_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/held_directory.h"

namespace platform {

// An entry as it stands, a symbolic link not followed.
enum class EntryKind { kMissing, kRegular, kDirectory, kOther };

struct DirectoryEntry {
  std::string name;
  EntryKind kind = EntryKind::kMissing;
};

EntryKind KindIn(const HeldDirectory& dir, const std::string& name);
// Every entry but "." and "..", in the order the directory gives. Throws the host's failure.
std::vector<DirectoryEntry> EntriesOf(const HeldDirectory& dir);
// The subdirectory name of dir itself: nullopt when name is missing or no directory (a
// symbolic link to one included). Throws the host's failure for one that cannot be opened.
std::optional<HeldDirectory> SubdirectoryIn(const HeldDirectory& dir, const std::string& name);
// The host path the directory has now, every link resolved ("" when the host cannot say).
std::string RealPathOf(const HeldDirectory& dir);

// Removes the entry name of dir: a file or a symbolic link (never what it leads to), or a
// directory with everything below it. A missing entry is no failure; throws the host's failure.
void RemoveTree(const HeldDirectory& dir, const std::string& name);
// Makes the directory name in dir (0777 less the umask). Throws the host's failure.
void MakeDirectoryIn(const HeldDirectory& dir, const std::string& name);
// The file at from_path as the new file name in dir: a hard link where the host makes one,
// else a copy of its bytes. Throws the host's failure.
void LinkOrCopyInto(const std::string& from_path, const HeldDirectory& dir,
                    const std::string& name);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_DIRECTORY_TREE_H_
