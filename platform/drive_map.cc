#include "platform/drive_map.h"

#include <unistd.h>

#include <climits>

#include "platform/files.h"
#include "platform/folded_names.h"
#include "platform/host_paths.h"

namespace platform {

DriveMap::DriveMap() {
  char buf[PATH_MAX];
  std::string cwd = getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
  base_ = JoinPath(cwd, "drives");
}

void DriveMap::Map(char letter, std::string host_dir) {
  char upper = FoldLetter(letter);
  for (auto& [l, dir] : mapped_) {
    if (l == upper) {
      dir = std::move(host_dir);
      return;
    }
  }
  mapped_.emplace_back(upper, std::move(host_dir));
}

std::optional<std::string> DriveMap::HostDir(char letter) const {
  char upper = FoldLetter(letter);
  if (upper < 'A' || upper > 'Z') return std::nullopt;
  for (const auto& [l, dir] : mapped_) {
    if (l == upper) return dir;
  }
  // Looked up afresh on every call, like every other name: the link may change during a run.
  // No "drives" directory at all is a drive without a disk too.
  const std::string name(1, upper);
  if (std::optional<std::string> dir = FindDirectoryIn(base_, name)) return *dir;
  return JoinPath(base_, name);  // missing: the drive has no disk
}

}  // namespace platform
