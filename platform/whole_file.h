// A host file read whole and replaced whole, the way the program rewrites its own executable:
// a running executable cannot be opened for writing, and a half-written one would destroy the
// program.
#ifndef QUORBIX_PLATFORM_WHOLE_FILE_H_
#define QUORBIX_PLATFORM_WHOLE_FILE_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct FaultPlan;

// The owner and the mode bits of a file as it was read.
struct FileOwnership {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};

// Every byte of the file at host_path. A missing file throws 53, a read error 57.
std::string ReadWholeFile(const std::string& host_path, FileOwnership* ownership,
                          FaultPlan* faults = nullptr);

// Throws the failure of a file the process may not write (70 "Permission denied", ...).
void RequireWritable(const std::string& host_path);

// Puts bytes in place of the file at host_path in one step: they go to a new file in the same
// directory (".NAME.xxxxxx", locked while it is being written), which takes the old file's
// owner and group where the process may give them (the superuser: both; others: a group they
// belong to) and its mode bits, is flushed to the disk and then renamed over the old file; the
// directory is flushed last. Every failure leaves the old file as it was and no new file
// behind, and throws the failure: 70 for a directory that cannot take the new file, 61 for a
// full disk, ...
// faults (tests only) may make the opening, writing, closing and renaming fail.
void ReplaceFile(const std::string& host_path, std::string_view bytes,
                 const FileOwnership& ownership, FaultPlan* faults = nullptr);

// Removes, from the directory of host_path, the new files that a ReplaceFile killed halfway
// left behind: plain files whose names ours accepts and that no ReplaceFile still holds locked.
// What cannot be removed stays; nothing here fails.
void RemoveStaleReplacements(const std::string& host_path,
                             const std::function<bool(std::string_view name)>& ours);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_WHOLE_FILE_H_
