// A host file read whole and replaced whole, the way the program rewrites its own executable:
// a running executable cannot be opened for writing, and a half-written one would destroy the
// program.
#ifndef QUORBIX_PLATFORM_WHOLE_FILE_H_
#define QUORBIX_PLATFORM_WHOLE_FILE_H_

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The owner and the mode bits of a file as it was read.
struct FileOwnership {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};

// Every byte of the file at host_path. A missing file throws 53, a read error 57.
std::string ReadWholeFile(const std::string& host_path, FileOwnership* ownership);

// Throws the failure of a file the process may not write (70 "Permission denied", ...).
void RequireWritable(const std::string& host_path);

// How the new file of a replacement is known before it has its final name: its name in the
// directory, prefix and six letters and digits (mkostemp's), and a stretch of its bytes that
// is written before all others (mark_size bytes from mark_at), so that even a new file cut
// short by a kill carries them.
struct NewFileMark {
  std::string prefix;  // empty: "." + the replaced file's name + "."
  std::size_t mark_at = 0;
  std::size_t mark_size = 0;
};

// A new file that is to take the place of the file at host_path in one step, written as its
// bytes come: it is made in the same directory (".NAME.xxxxxx", locked while it exists).
// Commit gives it the old file's owner, group and mode bits as ReplaceFile does, flushes it,
// renames it over the old file and flushes the directory. Until Commit has renamed it, every
// failure leaves the old file as it was, and a replacement destroyed then is removed: nothing
// is left behind. Failures are thrown as ReplaceFile throws them.
class Replacement {
 public:
  explicit Replacement(const std::string& host_path);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  void Write(std::string_view bytes);
  void Commit(const FileOwnership& ownership);

 private:
  struct State;
  std::string host_path_;
  std::unique_ptr<State> state_;
};

// Puts bytes in place of the file at host_path in one step: they go to a new file in the same
// directory (named by mark, locked while it is being written), which takes the old file's
// owner and group where the process may give them (the superuser: both; others: a group they
// belong to) and its mode bits, is flushed to the disk and then renamed over the old file; the
// directory is flushed last. Every failure leaves the old file as it was and no new file
// behind, and throws the failure: 70 for a directory that cannot take the new file, 61 for a
// full disk, ...
void ReplaceFile(const std::string& host_path, std::string_view bytes,
                 const FileOwnership& ownership, const NewFileMark& mark = NewFileMark());

// ReplaceFile for a file that may not exist yet: an existing file keeps its mode bits, owner and
// group; a new one gets the mode 0666 less the umask, and the process's owner and group.
void ReplaceOrMakeFile(const std::string& host_path, std::string_view bytes);

// ReplaceFile that also gives the file another name in its directory: the new file is renamed
// to new_name, never over a file that has that name (58 "File already exists", with the old
// file as it was), and the old name is removed last. A kill between the two steps leaves both
// names, the old file as it was and the new one whole. new_name empty, or the old file's own
// name, is ReplaceFile.
void ReplaceFileAs(const std::string& host_path, const std::string& new_name,
                   std::string_view bytes, const FileOwnership& ownership,
                   const NewFileMark& mark);

// The host steps of a whole-file read or replacement.
enum class FileStep { kOpen, kRead, kWrite, kClose, kRename };

// ReadWholeFile, ReplaceFile and ReplaceFileAs with each host step announced to BeforeStep
// first, with the path it is taken on (the new file's pattern for its making). The host's own
// takes every step; a test double (doubles::FaultyFiles) overrides BeforeStep to make a planned
// step fail, throwing the failure that the host would give.
class WholeFiles {
 public:
  virtual ~WholeFiles();
  std::string Read(const std::string& host_path, FileOwnership* ownership);
  void ReplaceAs(const std::string& host_path, const std::string& new_name,
                 std::string_view bytes, const FileOwnership& ownership, const NewFileMark& mark);

 protected:
  virtual void BeforeStep(FileStep step, const std::string& host_path);
};

// While it lives, the file at path (as it is now) is one that RemoveUnfinishedReplacements
// removes: the new file of a replacement, or a file made only to be replaced. A handful at once.
class RemovedAtSignal {
 public:
  RemovedAtSignal() = default;
  explicit RemovedAtSignal(const std::string& path);
  ~RemovedAtSignal();
  RemovedAtSignal(const RemovedAtSignal&) = delete;
  RemovedAtSignal& operator=(const RemovedAtSignal&) = delete;
  RemovedAtSignal(RemovedAtSignal&& other) noexcept;
  RemovedAtSignal& operator=(RemovedAtSignal&& other) noexcept;

 private:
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
  sigset_t before_;
};

// Removes the files of every RemovedAtSignal alive that are still the files they were, for a
// signal handler that is about to end the process: async-signal-safe. The files they were to
// replace stay as they were.
void RemoveUnfinishedReplacements();

// For a command-line tool without signal handling of its own: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT remove the unfinished replacements, then end the process by the signal as before.
void RemoveUnfinishedReplacementsAtSignals();

// Removes, from the directory of host_path, the new files that a replacement killed halfway
// left behind: plain files whose names ours accepts, whose bytes carry accepts, and that no
// replacement still holds locked. What cannot be removed stays; nothing here fails.
void RemoveStaleReplacements(const std::string& host_path,
                             const std::function<bool(std::string_view name)>& ours,
                             const std::function<bool(std::string_view bytes)>& carry);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_WHOLE_FILE_H_
