// The DOS-style file layer: names with an optional drive prefix ("B:KOO") and paths, resolved
// case-insensitively against the host directories, and the ways the program uses files.
// Every host error becomes a Failure with its number and standard message; a failure to open,
// read or rename a file also says where (the name and the directory it was looked for in).
#ifndef QUORBIX_PLATFORM_FILES_H_
#define QUORBIX_PLATFORM_FILES_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/drive_map.h"
#include "platform/random_file.h"
#include "platform/sequential_file.h"
#include "platform/whole_file.h"
#include "platform/write_target.h"

namespace platform {

// How the code page bytes of a name are written on the host: as they are, or as UTF-8; or as
// the environment's locale asks (LocaleHostNames), looked at when a name first holds a byte
// from 0x80 on (ASCII names are the same either way).
enum class HostNames { kBytes, kUtf8, kFromLocale };
// The encoding of host file names that the environment's locale (LC_ALL, LC_CTYPE, LANG)
// asks for: UTF-8 in a UTF-8 locale, else the bytes as they are. The process's own locale is
// left as it is.
HostNames LocaleHostNames();

// DOS names: an optional drive prefix "X:", then components separated by '/' or '\\'. A
// name starting with a separator is absolute: from the drive's directory with a prefix, from
// the host's root without. A name that is "~" or begins with "~/" goes from the home directory,
// $HOME as it is (never matched in another case; "~USER" is an ordinary name, and "./~/" the
// way to a directory named "~"); without a home it throws Failure(76). Each component is looked up in its host directory afresh on every
// call: an exact byte match first, else a match that folds only the letters a-z onto A-Z (the
// bytewise-smallest such name when there are several). The points that end a component are
// dropped (DropTrailingPoints: "SMITH." and "SMITH.." name the file "smith"); a last
// component of points only names no file. Directories on the way only match directories; the
// last component only matches regular files.
// Names are code page 437 inside the program; on the host each component is written in the
// encoding of host_names.
// The host steps of opening and renaming are virtual so that tests can wrap them (FaultyFiles).
class Files {
 public:
  explicit Files(DriveMap drives = DriveMap(), HostNames host_names = HostNames::kBytes);
  virtual ~Files();

  // The host path of an existing regular file. Throws Failure(53) when the file is missing,
  // Failure(76) when a directory on the way is missing.
  std::string Resolve(std::string_view dos_name) const;
  // The host path for a file that may not exist yet: an existing match, or the last name as
  // given inside its existing directory. Throws Failure(76) when the directory is missing,
  // Failure(75) when the name is taken by a directory or another file that is not regular.
  std::string ResolveForCreate(std::string_view dos_name) const;
  // Where a name is looked for, as a fatal report names it: the name as given and the
  // directory it is looked up from ("KOO in /home/x/db"); a name from the host's root alone.
  std::string Place(std::string_view dos_name) const;
  bool Exists(std::string_view dos_name) const;

  std::unique_ptr<SequentialFile> OpenSequential(std::string_view dos_name,
                                                 std::size_t block = SequentialFile::kBufferSize);
  // Opens the file through OpenForWriting (platform/write_target.h): checked with the guard on
  // the file opened, a missing one made, a FIFO or device refused (75). The file stays locked
  // against other runs while it is open; one that another process holds throws Failure(55)
  // and is left as it was; a refused one throws WriteRefused.
  std::unique_ptr<AppendFile> OpenAppend(std::string_view dos_name,
                                         const WriteGuard& guard = WriteGuard());
  std::unique_ptr<RandomFile> OpenRandom(std::string_view dos_name, bool writable);
  // Throws Failure(53) when from is missing, Failure(58) when to exists already.
  void Rename(std::string_view from, std::string_view to);

  // Inside a host directory, a host path taken as it is (no drive, no DOS rules for it): the
  // host path of the regular file named name, matched as the last component of a DOS name is
  // (the exact name first, else one equal in capitals a to z); nullopt when there is none.
  std::optional<std::string> FindInHostDir(const std::string& host_dir,
                                           std::string_view name) const;
  // The host path of an entry of any kind that has the name in host_dir, in any case of its
  // letters a to z (the exact name first); nullopt when the name is free.
  std::optional<std::string> TakenInHostDir(const std::string& host_dir,
                                            std::string_view name) const;

  // Host files read whole and replaced whole (platform/whole_file.h): the host's own, or a
  // test double's.
  virtual WholeFiles& whole_files();

  const DriveMap& drives() const { return drives_; }

 protected:
  // The host steps, once the names are resolved and checked.
  virtual std::unique_ptr<SequentialFile> OpenHostSequential(std::string host_path,
                                                             std::size_t block);
  virtual std::unique_ptr<AppendFile> OpenHostAppend(std::string host_path,
                                                     const WriteGuard& guard);
  virtual std::unique_ptr<RandomFile> OpenHostRandom(std::string host_path, bool writable);
  virtual void RenameHost(const std::string& from_path, const std::string& to_path);

 private:
  // How dos_name's components are written on the host.
  HostNames NamesFor(std::string_view dos_name) const;

  DriveMap drives_;
  HostNames host_names_;
  mutable std::optional<HostNames> from_locale_;  // once looked at
};

// A component of a DOS name as it is looked up: without the points that end it ("AAA." and
// "AAA.." are both "AAA"); "." and "..", and a component of points only (which names no file),
// as they are.
std::string_view DropTrailingPoints(std::string_view component);

// The host path of the directory named name in host_dir, matched as a directory on the way of
// a DOS name is (the exact name first, else one equal in capitals a to z); nullopt when there
// is none, or host_dir cannot be read.
std::optional<std::string> FindDirectoryIn(const std::string& host_dir, std::string_view name);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_FILES_H_
