/*
 * Keeps a small static table of files that a signal handler can delete before the process ends. A
 * RemovedAtSignal claims a slot and frees it when it is destroyed or assigned over, and a move
 * hands the slot on. The used flag is set last and cleared first, so a handler that interrupts
 * either step passes over the slot. SignalsHeld blocks the four ending signals meanwhile, so that
 * making a file and registering it can be one step to them.
 */
#include "platform/removed_at_signal.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "platform/held_directory.h"

namespace platform {
namespace {

static_assert(sizeof(sigset_t) <= 128, "SignalsHeld keeps a whole signal mask");

// Slots that a signal handler may read at any moment, each filled whole before it is marked
// used. Each holds a descriptor of its own on the file's directory.
constexpr int kPendingSlots = 4;
struct PendingFile {
  int dir_fd;
  char name[NAME_MAX + 1];
  dev_t device;
  ino_t inode;
};
PendingFile pending_files[kPendingSlots];
volatile sig_atomic_t pending_used[kPendingSlots];

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal_number);
  return set;
}

void EndAtSignal(int signal_number) {
  RemoveUnfinishedReplacements();
  // The signal is blocked while its own handler runs, so the raised one waits until the handler
  // returns and then ends the process by the default action.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

RemovedAtSignal::RemovedAtSignal(const HeldDirectory& dir, const std::string& name) {
  struct stat st;
  // A name too long for the slot, or one with no entry, leaves slot_ at -1, and the object then
  // does nothing.
  if (name.size() > NAME_MAX || fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return;
  }
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pending_used[slot] != 0) continue;
    // The slot's own duplicate keeps working after the caller's HeldDirectory is closed.
    const int dir_fd = fcntl(dir.fd(), F_DUPFD_CLOEXEC, 0);
    if (dir_fd < 0) return;
    PendingFile& file = pending_files[slot];
    file.dir_fd = dir_fd;
    std::memcpy(file.name, name.c_str(), name.size() + 1);
    file.device = st.st_dev;
    file.inode = st.st_ino;
    // Keeps the compiler from moving the flag's store ahead of the fields, which would show a
    // handler a half-filled slot.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pending_used[slot] = 1;
    slot_ = slot;
    return;
  }
  // More at once than a command makes: this one is not removed at a signal.
}

void RemovedAtSignal::Release() {
  if (slot_ < 0) return;
  const int dir_fd = pending_files[slot_].dir_fd;
  // Cleared before the close, or a handler in between could use a descriptor number that is closed
  // or already reused.
  pending_used[slot_] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  close(dir_fd);
  slot_ = -1;
}

RemovedAtSignal::RemovedAtSignal(RemovedAtSignal&& other) noexcept : slot_(other.slot_) {
  other.slot_ = -1;
}

RemovedAtSignal::~RemovedAtSignal() { Release(); }

RemovedAtSignal& RemovedAtSignal::operator=(RemovedAtSignal&& other) noexcept {
  if (this != &other) {
    // Overwriting slot_ without this would leave the old slot marked used for good and its
    // descriptor open.
    Release();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

SignalsHeld::SignalsHeld() {
  const sigset_t ending = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &ending, reinterpret_cast<sigset_t*>(before_));
}

SignalsHeld::~SignalsHeld() {
  // Puts the whole earlier mask back, so an inner SignalsHeld leaves the signals blocked until the
  // outer one ends. A signal that arrived meanwhile is delivered once unblocked.
  pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(before_), nullptr);
}

void RemoveUnfinishedReplacements() {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pending_used[slot] == 0) continue;
    const PendingFile& file = pending_files[slot];
    struct stat st;
    // Comparing device and inode spares a different file that has since taken the name.
    if (fstatat(file.dir_fd, file.name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == file.device && st.st_ino == file.inode) {
      unlinkat(file.dir_fd, file.name, 0);
    }
  }
}

void RemoveUnfinishedReplacementsAtSignals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction action {};
    action.sa_handler = EndAtSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace platform
