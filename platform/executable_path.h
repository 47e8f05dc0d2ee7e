// Where the running program's executable lies.
#ifndef QUORBIX_PLATFORM_EXECUTABLE_PATH_H_
#define QUORBIX_PLATFORM_EXECUTABLE_PATH_H_

#include <string>

namespace platform {

// A path that opens the running executable's own image, whatever it is called now.
std::string RunningExecutablePath();
// The directory of the running executable, as the kernel reports it; "." when it cannot tell.
std::string ExecutableDir();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_EXECUTABLE_PATH_H_
