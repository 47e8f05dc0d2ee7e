// Where the running program's executable lies.
#ifndef QUORBIX_PLATFORM_EXECUTABLE_PATH_H_
#define QUORBIX_PLATFORM_EXECUTABLE_PATH_H_

#include <string>

namespace platform {

// The directory of the running executable, as the kernel reports it; "." when it cannot tell.
std::string ExecutableDir();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_EXECUTABLE_PATH_H_
