// The directory that holds the program's own file, as reconfiguration uses it: its lock, the
// program file's entry in it, and the rename inside it that never replaces a file.
#ifndef QUORBIX_PLATFORM_PROGRAM_DIRECTORY_H_
#define QUORBIX_PLATFORM_PROGRAM_DIRECTORY_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "platform/held_directory.h"
#include "platform/unique_fd.h"

namespace platform {

// An exclusive lock on a directory (flock on its own descriptor; no lock file), taken without
// waiting and held while the object lives. Other runs of the program that ask for it meanwhile
// are told that it is held.
class DirectoryLock {
 public:
  enum class State {
    kHeld,        // this run holds it
    kHeldByOther, // another process holds it: nothing was taken
    kNone,        // the directory cannot be opened or locked (a file system without locks)
  };
  explicit DirectoryLock(const std::string& dir);
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  State state() const { return state_; }

 private:
  UniqueFd fd_;
  State state_ = State::kNone;
};

// Whether the process may make, rename and remove names in the directory dir (write and search
// permission, and a file system that is not read-only).
bool DirectoryTakesNewFiles(const std::string& dir);

// Whether path names a symbolic link (itself, not what it leads to).
bool IsSymbolicLink(const std::string& path);

// Whether an entry of any kind has the name in the directory dir (exactly that name).
bool NameTaken(const std::string& dir, const std::string& name);

// The other names in the directory dir of the regular file that name names there (hard links
// of it; symbolic links are not followed), in byte order; none when it has no other name.
std::vector<std::string> OtherNamesOf(const std::string& dir, const std::string& name);
// Removes the name of the directory dir; what it names lives on under its other names. Throws
// the host's failure.
void RemoveName(const std::string& dir, const std::string& name);

// Renames from to to, both names in the directory held, only while no entry has the name to:
// Failure(58) "File already exists" when one has, with nothing changed. Where the file system
// cannot refuse in the rename itself, a hard link does, and from is removed afterwards.
// Other failures are the host's (53 for a missing from, 70, ...).
void RenameWithoutReplacing(const HeldDirectory& dir, const std::string& from,
                            const std::string& to);

// Whether the entry name of the directory dir leads to the regular file id (is that file, or
// a symbolic link to it).
bool EntryLeadsTo(const std::string& dir, const std::string& name, const FileId& id);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_PROGRAM_DIRECTORY_H_
