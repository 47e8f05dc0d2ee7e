// A host file read whole and replaced whole, the way the program rewrites its own executable
// and the database tool writes its files: a running executable cannot be opened for writing,
// and a half-written one would destroy the program. WholeFiles is the one way in, so that a
// test can make any of its steps fail.
#ifndef QUORBIX_PLATFORM_WHOLE_FILE_H_
#define QUORBIX_PLATFORM_WHOLE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/held_directory.h"

namespace platform {

// The owner and the mode bits of a file as it was read.
struct FileOwnership {
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t mode = 0;
};

// How the new file of a replacement is known before it has its final name: its name in the
// directory, prefix and six letters and digits, and a stretch of its bytes that is written
// before all others (mark_size bytes from mark_at), so that even a new file cut short by a
// kill carries them.
struct NewFileMark {
  std::string prefix;  // empty: "." + the replaced file's name + "."
  std::size_t mark_at = 0;
  std::size_t mark_size = 0;
};

// A new file that is to take the place of the file name in dir in one step, written as its
// bytes come: it is made in that directory (".NAME.xxxxxx", locked while it exists), and the
// directory is the one held, whatever its path leads to meanwhile. Commit gives it the old
// file's owner, group and mode bits as WholeFiles::Replace does, flushes it, renames it over
// the old file and flushes the directory. Until Commit has renamed it, every failure leaves
// the old file as it was, and a replacement destroyed then is removed: nothing is left behind.
class Replacement {
 public:
  Replacement(const HeldDirectory& dir, const std::string& name);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  void Write(std::string_view bytes);
  void Commit(const FileOwnership& ownership);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The host steps of a whole-file read or replacement.
enum class FileStep { kOpen, kRead, kWrite, kClose, kRename };

// Whole files read and replaced. Each form that takes a host path holds the path's directory
// first and acts inside it, as the form that takes a held directory does: the new file is
// made, renamed and the old name removed in that one directory (openat, renameat, unlinkat),
// never in another that the path may reach by then.
//
// Each host step is announced to BeforeStep first, with the path it is taken on (the new
// file's pattern for its making). The host's own (HostWholeFiles) takes every step; a test
// double (doubles::FaultyFiles) overrides BeforeStep to make a planned step fail, throwing the
// failure that the host would give.
class WholeFiles {
 public:
  virtual ~WholeFiles();

  // Every byte of the file. A missing file throws 53, a read error 57.
  std::string Read(const std::string& host_path, FileOwnership* ownership);
  std::string Read(const HeldDirectory& dir, const std::string& name, FileOwnership* ownership);

  // Puts bytes in place of the file in one step: they go to a new file in the same directory
  // (named by mark, locked while it is being written), which takes the old file's owner and
  // group where the process may give them (the superuser: both; others: a group they belong
  // to) and its mode bits, is flushed to the disk and then renamed over the old file; the
  // directory is flushed last. Every failure leaves the old file as it was and no new file
  // behind, and throws the failure: 70 for a directory that cannot take the new file, 61 for
  // a full disk, ...
  void Replace(const std::string& host_path, std::string_view bytes,
               const FileOwnership& ownership, const NewFileMark& mark = NewFileMark());

  // Replace that also gives the file another name in its directory: the new file is renamed
  // to new_name, never over a file that has that name (58 "File already exists", with the old
  // file as it was), and the old name is removed last. A kill between the two steps leaves
  // both names, the old file as it was and the new one whole. new_name empty, or the old
  // file's own name, is Replace.
  void ReplaceAs(const std::string& host_path, const std::string& new_name,
                 std::string_view bytes, const FileOwnership& ownership, const NewFileMark& mark);
  void ReplaceAs(const HeldDirectory& dir, const std::string& name, const std::string& new_name,
                 std::string_view bytes, const FileOwnership& ownership, const NewFileMark& mark);

  // The file at host_path given the name new_name in its directory, never over an entry that
  // has that name (58, nothing changed; platform::RenameWithoutReplacing). One kRename step.
  void RenameWithoutReplacing(const std::string& host_path, const std::string& new_name);
  // bytes written at position at into the file at host_path where it stands, which must still
  // be the file id (platform::PatchInPlace). One kWrite step.
  void PatchInPlace(const std::string& host_path, const FileId& id, uint64_t at,
                    std::string_view bytes);

  // Replace for a file that may not exist yet: an existing file keeps its mode bits, owner and
  // group; a new one gets the mode 0666 less the umask, and the process's owner and group.
  void ReplaceOrMake(const std::string& host_path, std::string_view bytes);
  void ReplaceOrMake(const HeldDirectory& dir, const std::string& name, std::string_view bytes);

 protected:
  virtual void BeforeStep(FileStep step, const std::string& host_path);
};

// The host's whole files, every step taken.
WholeFiles& HostWholeFiles();

// Throws the failure of a file the process may not write (70 "Permission denied", ...).
void RequireWritable(const std::string& host_path);

// Removes, from the directory, the new files that a replacement killed halfway left behind:
// plain files whose names ours accepts, whose bytes carry accepts, and that no replacement
// still holds locked. What cannot be removed stays; nothing here fails. The form with a host
// path looks in the directory of the file at host_path.
void RemoveStaleReplacements(const HeldDirectory& dir,
                             const std::function<bool(std::string_view name)>& ours,
                             const std::function<bool(std::string_view bytes)>& carry);
void RemoveStaleReplacements(const std::string& host_path,
                             const std::function<bool(std::string_view name)>& ours,
                             const std::function<bool(std::string_view bytes)>& carry);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_WHOLE_FILE_H_
