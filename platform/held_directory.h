// A host directory held open by its descriptor: a file made, renamed or removed through it is
// made, renamed or removed in that directory, whatever becomes of the path it was opened by
// (a symbolic link on the way swapped for another, the directory itself moved).
#ifndef QUORBIX_PLATFORM_HELD_DIRECTORY_H_
#define QUORBIX_PLATFORM_HELD_DIRECTORY_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "platform/unique_fd.h"

namespace platform {

class HeldDirectory {
 public:
  // The directory that path reaches now, following symbolic links ("" is the current one).
  // Throws the host's failure (53 for a missing one, as an open of a file in it gives).
  static HeldDirectory Open(const std::string& path);
  HeldDirectory() = default;  // holds none
  // The directory of an open descriptor; path names it in messages.
  HeldDirectory(UniqueFd fd, std::string path);

  int fd() const { return fd_.get(); }
  // The path it was opened by, for messages and the steps announced to a test's plan: by the
  // time it is read, another directory may have that path.
  const std::string& path() const { return path_; }
  // path() and name, for a message about the file name in this directory.
  std::string PathOf(const std::string& name) const;
  FileId id() const;
  // A second descriptor on the same directory, for a holder that outlives this one.
  HeldDirectory Duplicate() const;

  // Whether one of its entries other than a directory has one of the names, in any case of
  // the letters a-z; the entry named besides (exactly) does not count.
  bool HoldsAnyOf(const std::vector<std::string>& names, std::string_view besides = {}) const;

 private:
  UniqueFd fd_;
  std::string path_;
};

}  // namespace platform

#endif  // QUORBIX_PLATFORM_HELD_DIRECTORY_H_
