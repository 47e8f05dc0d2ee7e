// An executable image read at byte positions, never whole: the parts that carry the settings
// record are a few hundred bytes of a file of any size. And the one way such a file is changed
// where it stands, the record patched in place.
#ifndef QUORBIX_PLATFORM_IMAGE_FILE_H_
#define QUORBIX_PLATFORM_IMAGE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/unique_fd.h"
#include "platform/whole_file.h"

namespace platform {

class ImageFile {
 public:
  // Opens the file that host_path reaches (symbolic links followed) for reading, never waiting
  // for a FIFO's writer. Throws 53 for a missing file and the host's failure otherwise (70
  // "Permission denied", ...).
  explicit ImageFile(const std::string& host_path);

  std::uint64_t size() const { return static_cast<std::uint64_t>(status_.size); }
  bool regular() const;
  std::uint64_t links() const { return links_; }
  FileId id() const { return status_.id; }
  FileOwnership ownership() const { return {status_.uid, status_.gid, status_.mode}; }
  // Up to count bytes from position at; fewer only at the end of the file. Throws 57 at a
  // read error.
  std::string Read(std::uint64_t at, std::size_t count) const;

 private:
  UniqueFd fd_;
  FileStatus status_;
  std::uint64_t links_ = 0;
};

// Writes bytes at position at of the file named host_path, which must still be the regular
// file id with no other name (a hard link elsewhere would be written too), and flushes it to
// the disk: one write, then fsync. A symbolic link at host_path is never followed. Throws the
// host's failure: 70 for a file that may not be written (a running program's own file
// included), 75 for a file that is no longer the one given, ...
void PatchInPlace(const std::string& host_path, const FileId& id, std::uint64_t at,
                  std::string_view bytes);

}  // namespace platform

#endif  // QUORBIX_PLATFORM_IMAGE_FILE_H_
