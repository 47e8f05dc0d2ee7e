// The files that a signal ending a command-line tool removes before the process ends: the new
// file of a replacement not yet renamed into place, a file made only to be replaced. The
// registry is read by a signal handler at any moment, so it is filled and emptied in steps
// that such a handler can never see half done.
#ifndef QUORBIX_PLATFORM_REMOVED_AT_SIGNAL_H_
#define QUORBIX_PLATFORM_REMOVED_AT_SIGNAL_H_

#include <string>

namespace platform {

class HeldDirectory;

// While it lives, the file with the name in the directory (the file it is now) is one that
// RemoveUnfinishedReplacements removes, from that directory even when its path has changed
// meanwhile. A handful at once.
class RemovedAtSignal {
 public:
  RemovedAtSignal() = default;
  RemovedAtSignal(const HeldDirectory& dir, const std::string& name);
  ~RemovedAtSignal();
  RemovedAtSignal(const RemovedAtSignal&) = delete;
  RemovedAtSignal& operator=(const RemovedAtSignal&) = delete;
  RemovedAtSignal(RemovedAtSignal&& other) noexcept;
  RemovedAtSignal& operator=(RemovedAtSignal&& other) noexcept;

 private:
  void Release();
  int slot_ = -1;
};

// While it lives, the signals of RemoveUnfinishedReplacementsAtSignals wait: a file made and
// given to a RemovedAtSignal under it is never left behind by one of them.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  alignas(8) unsigned char before_[128];  // the signal mask as it was (a host sigset_t)
};

// Removes the files of every RemovedAtSignal alive that are still the files they were, for a
// signal handler that is about to end the process: async-signal-safe. The files they were to
// replace stay as they were.
void RemoveUnfinishedReplacements();

// For a command-line tool without signal handling of its own: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT remove the unfinished replacements, then end the process by the signal as before.
void RemoveUnfinishedReplacementsAtSignals();

}  // namespace platform

#endif  // QUORBIX_PLATFORM_REMOVED_AT_SIGNAL_H_
