// Host paths taken apart and put together as strings, without looking at the host.
#ifndef QUORBIX_PLATFORM_HOST_PATHS_H_
#define QUORBIX_PLATFORM_HOST_PATHS_H_

#include <string>

namespace platform {

// The directory part of a host path ("." for a bare name, "/" for a name in the root) and its
// last component.
std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
// name in dir: "" is the current directory, and a dir ending in '/' gets no second one.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_HOST_PATHS_H_
