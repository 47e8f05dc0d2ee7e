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

}  // namespace platform

#endif  // QUORBIX_PLATFORM_FILE_IDENTITY_H_
