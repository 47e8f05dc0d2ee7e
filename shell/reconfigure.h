// The reconfiguration command: cover name, reverse video, disk type and drive, written back
// into the program's own executable.
#ifndef QUORBIX_SHELL_RECONFIGURE_H_
#define QUORBIX_SHELL_RECONFIGURE_H_

namespace shell {

struct Session;
void Reconfigure(Session& session);

}  // namespace shell

#endif  // QUORBIX_SHELL_RECONFIGURE_H_
