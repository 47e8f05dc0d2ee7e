// The files an output file must never be: what the program reads and never writes.
#ifndef QUORBIX_SHELL_PROTECTED_FILES_H_
#define QUORBIX_SHELL_PROTECTED_FILES_H_

#include "platform/write_target.h"

namespace shell {

struct Session;

// The guard the output file is opened with: the database of the current directory (its data
// files, HELP.DOC and the data files of the floppy disks laid out beneath it, with their names
// reserved), the executable under its cover name, the running program's own image and every
// other program; in a floppy configuration also the data files of the configured drive's
// directory (the selection itself refuses every file there).
platform::WriteGuard ProtectedFiles(const Session& session);

}  // namespace shell

#endif  // QUORBIX_SHELL_PROTECTED_FILES_H_
