// The files an output file must never be: what the program reads and never writes.
#ifndef QUORBIX_SHELL_PROTECTED_FILES_H_
#define QUORBIX_SHELL_PROTECTED_FILES_H_

#include <string>
#include <vector>

namespace shell {

struct Session;

// The host paths of the 155 data files in the directories of the current configuration (the
// current directory; in a floppy configuration the configured drive's directory as well),
// HELP.DOC, the executable under its cover name and the running program's own image. Files
// that are missing are left out.
std::vector<std::string> ProtectedPaths(const Session& session);

}  // namespace shell

#endif  // QUORBIX_SHELL_PROTECTED_FILES_H_
