// The one way the program and its tools open a host file they are to write (the output file,
// an export's target): the file is opened first and checked afterwards, on the descriptor, so
// that what must never be written cannot be put in place of the checked name between the two.
#ifndef QUORBIX_PLATFORM_WRITE_TARGET_H_
#define QUORBIX_PLATFORM_WRITE_TARGET_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "platform/held_directory.h"
#include "platform/removed_at_signal.h"
#include "platform/unique_fd.h"
#include "platform/whole_file.h"

namespace platform {

// What a written file must never be, and where none may be made.
class WriteGuard {
 public:
  enum class Refusal {
    kNone,
    kReserved,         // a protected file or program, or a name reserved in its directory
    kClosedDirectory,  // the file lies in a directory where nothing is written
  };

  // The file that path reaches now, following symbolic links; a missing one adds nothing.
  void ProtectFile(const std::string& path);
  // No file of these names (the letters a-z compared as capitals) may be written or made in
  // the directory that dir reaches; a missing directory adds nothing.
  void ReserveNames(const std::string& dir, const std::vector<std::string>& names);
  // Both of the above for the names in dir: every file of dir that one of the names names is
  // protected (by its identity: reached through a hard link, a bind mount or any other path
  // too), and the names are reserved there.
  void ProtectNames(const std::string& dir, const std::vector<std::string>& names);
  // In every directory for which holds is true, wherever it lies and whatever path reaches
  // it, the names are reserved (asked only for a name among them). holds is told the name
  // of a file that the open has just made there, which is not to count.
  using DirectoryTest = std::function<bool(const HeldDirectory& dir, std::string_view made)>;
  void ReserveNamesWhere(const std::vector<std::string>& names, DirectoryTest holds);
  // Nothing may be written or made in the directory that dir reaches.
  void CloseDirectory(const std::string& dir);
  // Files with an execute permission are refused: a program or a script is never written.
  void RefuseExecutables() { refuse_executables_ = true; }

  // The verdict on a file with the status file, named name in the directory dir: a protected
  // file, or one with a reserved name, is kReserved even in a closed directory. made: the
  // file was made by this open, after CheckPlace allowed its place.
  Refusal Check(const FileStatus& file, const HeldDirectory& dir, std::string_view name,
                bool made = false) const;
  // The verdict on the place alone, for a file not made yet: the directory and the name.
  Refusal CheckPlace(const HeldDirectory& dir, std::string_view name) const;

 private:
  bool IsReservedName(const HeldDirectory& dir, FileId dir_id, std::string_view name,
                      bool made) const;

  struct ReservedNames {
    FileId dir;
    std::vector<std::string> names;
  };
  struct NamesWhere {
    std::vector<std::string> names;
    DirectoryTest holds;
  };
  std::vector<FileId> files_;
  std::vector<FileId> closed_dirs_;
  std::vector<ReservedNames> reserved_;
  std::vector<NamesWhere> where_;
  bool refuse_executables_ = false;
};

// Thrown by OpenForWriting for a file the guard refuses: nothing was written to it, nothing
// locked, and a file that the open made is gone again.
struct WriteRefused {
  WriteGuard::Refusal refusal;
};

// How a FIFO or a character device found at the path is taken.
enum class Streams {
  kRefused,  // the program's output file must be a regular file: Failure(75), never waited for
  kWritten,  // written where it stands (a reader of the FIFO is waited for)
};

struct WriteTarget {
  UniqueFd fd;
  std::string path;    // the file's own host path, every symbolic link followed
  HeldDirectory dir;   // the directory it was checked in, held: its replacement is made there
  std::string name;    // its name in dir
  FileStatus status;   // as opened (a file that the open made: empty, 0666 less the umask)
  bool created = false;  // made by the open
  bool stream = false;   // a FIFO or character device
  RemovedAtSignal made;  // a file that the open made, removed at a signal until it is taken
};

// Opens the file at host_path for writing (and reading, with readable), never truncating it:
// follows symbolic links to the file they name, a last one that leads to no file yet included
// (the file is made where it points), and makes a missing file. What stands at each name is
// looked at first without opening it and checked with the guard (by identity, its directory
// and its name there); only a file that passes, and that is regular or a stream the caller
// takes, is opened, and the file opened must be the one checked (else the name is looked at
// again). A new file is made only where the guard allows the place. A regular file is then
// locked against other runs (an exclusive flock; a file system without locks leaves it
// unlocked). Throws WriteRefused for a refused file, Failure(55) for one another process holds
// locked, Failure(75) for a directory and for any file that is neither regular nor a stream
// the caller takes (never opened), Failure(76) when a directory on the way is missing, and the
// host error's failure otherwise (70 "Permission denied", ...).
WriteTarget OpenForWriting(const std::string& host_path, const WriteGuard& guard, bool readable,
                           Streams streams);

// The whole new content of a target opened by OpenForWriting with Streams::kWritten: a FIFO
// or device takes the bytes where it stands as they come; a regular file gets them in a
// Replacement beside it, in the directory the open checked (held, whatever its path reaches
// by then), which Commit renames over it with the file's own mode bits, owner and group. Destroyed before Commit, a writer leaves nothing behind: the replacement is
// removed, and so is a file that the open made.
class TargetWriter {
 public:
  explicit TargetWriter(WriteTarget target);
  ~TargetWriter();
  TargetWriter(const TargetWriter&) = delete;
  TargetWriter& operator=(const TargetWriter&) = delete;

  void Write(std::string_view bytes);
  void Commit();
  const WriteTarget& target() const { return target_; }

 private:
  WriteTarget target_;
  std::unique_ptr<Replacement> replacement_;  // null for a stream
  bool committed_ = false;
};

}  // namespace platform

#endif  // QUORBIX_PLATFORM_WRITE_TARGET_H_
