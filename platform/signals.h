// Signals and the state of the terminal. Every signal that would end the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE from another process, ...) only sets a
// flag, so that the keyboard waits and the scans can end the program through its normal way
// out (output file closed with its end mark, terminal restored, status 128 + signal). A crash
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) or an uncaught exception puts the
// terminal back into the modes saved before the screen was taken over.
//
// Job control in a real terminal: a stop asked from outside (SIGTSTP) and a continue (SIGCONT)
// only set flags too; the terminal backend gives the terminal back, stops the process itself
// and, once continued, takes the terminal again and repaints.
#ifndef QUORBIX_PLATFORM_SIGNALS_H_
#define QUORBIX_PLATFORM_SIGNALS_H_

namespace platform {

// Installs the flag-setting handlers for the ending signals without SA_RESTART, so a blocked
// read returns with EINTR. Must run before ncurses starts: ncurses installs its own handler
// (which ends the process at once) only where it finds the default action.
void InstallTerminationHandlers();

// Throws Interrupted{signal} when a terminating signal arrived.
void ThrowIfInterrupted();

// The exit status of a program that ends because its reader went away (a closed pipe), as
// the shell reports a process ended by SIGPIPE: 128 + its number.
int BrokenPipeExitStatus();

// Installs the flag-setting handlers for SIGTSTP and SIGCONT (with SA_RESTART: a read or write
// in progress goes on). Before ncurses starts, so that it leaves SIGTSTP to the program.
void InstallJobControlHandlers();
// Whether a SIGTSTP (or a SIGCONT) arrived since the last call; the flag is cleared.
bool TakeStopRequest();
bool TakeContinued();
// Stops the process with the default action of SIGTSTP until it is continued. whole_group:
// the signal goes to the whole process group, as the terminal sends it for its susp key
// (a process group without a shell to continue it is not stopped at all: the kernel drops
// the signal).
void StopUntilContinued(bool whole_group);

// A sanitizer build checks for leaks when the process ends: its tracer, a child task of the
// process, stops the process through ptrace (a SIGSTOP) and waits for that stop. A SIGCONT
// that comes meanwhile, as a closed terminal sends one right after its SIGHUP, discards the
// pending SIGSTOP, and both would wait for ever. Registers an exit hook after which a SIGCONT
// that comes while the process's own child traces it stops the process again, so that the
// check gets its stop. Any other SIGCONT at the end does nothing, in every build. Called early
// in main, after the sanitizer has set its own exit hook (which then runs after this one).
void KeepExitCheckStoppable();

// Saves the modes of the terminal on fd and arms the crash handlers, std::set_terminate and
// an exit hook: each of them puts those modes back and resets colours, cursor and the
// alternate screen on fd before the process ends.
void ArmTerminalRestore(int fd);
// The crash hooks also write this request (the window's size put back) after the reset.
void ArmWindowRestore(const char* request);
// The terminal was restored the orderly way (endwin): the hooks do nothing any more.
void DisarmTerminalRestore();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_SIGNALS_H_
