#include "database/database_guard.h"

#include "database/disk_volumes.h"
#include "database/tables.h"

namespace database {

void GuardDatabase(const Tables& tables, const std::string& host_dir, platform::WriteGuard* guard) {
  std::vector<std::string> names = tables.FileCodes();
  const std::string dir = host_dir.empty() ? "." : host_dir;
  const std::string disks = (dir.back() == '/' ? dir : dir + "/") + std::string(kDisksDirectory);
  for (DiskType disk_type : kFloppyDiskTypes) {
    for (int disk = 1; disk <= DataDiskCount(disk_type); ++disk) {
      guard->ProtectNames(disks + "/" + DataDiskDirectory(disk_type, disk), names);
    }
  }
  names.push_back("HELP.DOC");
  guard->ProtectNames(dir, names);
}

}  // namespace database
