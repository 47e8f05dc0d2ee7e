// Where the running program's executable lies.
#ifndef QUORBIX_PLATFORM_EXECUTABLE_PATH_H_
#define QUORBIX_PLATFORM_EXECUTABLE_PATH_H_

#include <optional>
#include <string>

namespace platform {

// A path that opens the running executable's own image, whatever it is called now.
std::string RunningExecutablePath();
// The directory of the running executable, as the kernel reports it; "." when it cannot tell.
std::string ExecutableDir();
// The host path of the running executable's own file, under whatever name it has now, when
// that name still leads to the running image; nullopt when the file was removed or replaced
// since the program started, or the kernel cannot tell.
std::optional<std::string> RunningExecutableFile();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_EXECUTABLE_PATH_H_
