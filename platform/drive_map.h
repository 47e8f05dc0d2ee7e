// Where the drive letters of DOS names lie on the host.
#ifndef QUORBIX_PLATFORM_DRIVE_MAP_H_
#define QUORBIX_PLATFORM_DRIVE_MAP_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Drive letters A to Z to host directories. A name without a drive prefix is looked up from
// the current directory. By default drive X is the directory "drives/X" (any case) under the
// current directory at start-up, typically a symbolic link to the medium in hand.
// A drive whose directory does not exist is a drive without a disk: opening a file on it fails
// with 53 "File not found" (so the disk prompt can ask again), creating one with 76.
class DriveMap {
 public:
  DriveMap();  // the default rule above, relative to the current directory
  void Map(char letter, std::string host_dir);
  // The host directory of a drive letter (either case); nullopt for a letter outside A-Z.
  std::optional<std::string> HostDir(char letter) const;

 private:
  std::string base_;  // "drives" under the start-up directory
  std::vector<std::pair<char, std::string>> mapped_;
};

}  // namespace platform

#endif  // QUORBIX_PLATFORM_DRIVE_MAP_H_
