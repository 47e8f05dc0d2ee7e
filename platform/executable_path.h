// Where the running program's executable lies.
#ifndef QUORBIX_PLATFORM_EXECUTABLE_PATH_H_
#define QUORBIX_PLATFORM_EXECUTABLE_PATH_H_

#include <optional>
#include <string>

#include "platform/file_identity.h"

namespace platform {

// A path that opens the running executable's own image, whatever it is called now.
std::string RunningExecutablePath();
// The directory of the running executable, as the kernel reports it; "." when it cannot tell.
std::string ExecutableDir();
// Where the program was started from: the directory and the name of the path that the kernel
// was given to start it (a symbolic link there is not followed), the directory as an absolute
// path. The directory of the running executable and its name when the kernel cannot tell.
struct StartPath {
  std::string dir;
  std::string name;
};
StartPath StartedFrom();
// The identity of the running executable's own image; nullopt when the kernel cannot tell.
std::optional<FileId> RunningImageId();
// The host path of the entry of the start directory that is the program file now: the running
// image's own file under whatever name it has now, when that lies in the start directory;
// else the start name, when it still leads to the running image (a symbolic link to it, or a
// hard link of a file that lies elsewhere). nullopt when neither does: the file was removed or
// replaced since the program started, or the kernel cannot tell. The running image's file in
// another directory never counts: it is not the program file of this directory.
std::optional<std::string> RunningExecutableEntry(const StartPath& start);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_EXECUTABLE_PATH_H_
