// Whether two host paths reach one file: the same device and inode, whatever the spelling, the
// symbolic links or the hard links on the way.
#ifndef QUORBIX_PLATFORM_FILE_IDENTITY_H_
#define QUORBIX_PLATFORM_FILE_IDENTITY_H_

#include <string>
#include <vector>

namespace platform {

// True when path reaches an existing file that one of the others reaches too. Paths that reach
// nothing never match.
bool IsOneOf(const std::string& path, const std::vector<std::string>& others);

// True when the file that path names lies directly in directory dir (the same device and inode),
// following symbolic links on the way, a last one that leads to no file yet included: where a
// file created through path would be made.
bool LiesIn(const std::string& path, const std::string& dir);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_FILE_IDENTITY_H_
