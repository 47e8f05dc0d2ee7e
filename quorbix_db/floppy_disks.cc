#include "quorbix_db/floppy_disks.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "database/disk_volumes.h"
#include "database/tables.h"
#include "quorbix_db/entry_records.h"
#include "quorbix_db/tool_error.h"

namespace dbtools {
namespace {

namespace fs = std::filesystem;

struct DiskSet {
  database::DiskType disk_type;
  std::uintmax_t clusters;  // in the data area
};
// 360K: 720 sectors less the boot sector, two FATs of 2 and a root directory of 7: 708 sectors.
// 720K: 1440 sectors less 1, two FATs of 3 and 7: 1426 sectors. Two sectors to a cluster.
constexpr DiskSet kDiskSets[] = {{database::DiskType::k360K, 354},
                                 {database::DiskType::k720K, 713}};

// The first thing in a disk directory that no layout wrote: an entry that is not one of the
// disk's data files, by name, as a regular file (not a link, not a directory). "" when there
// is none, or no directory at all.
std::string Foreign(const fs::path& dir, const DataDisk& disk) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(dir, ec);
  if (ec || !fs::exists(status)) return "";
  if (!fs::is_directory(status)) return dir.string();
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const bool ours = std::find(disk.files.begin(), disk.files.end(), name) != disk.files.end() &&
                      e.is_regular_file() && !e.is_symlink();
    if (!ours) names.push_back(name);
  }
  if (names.empty()) return "";
  std::sort(names.begin(), names.end());
  return (dir / names.front()).string();
}

// Whether replacing the disk directory dir would remove the database itself: dir is the
// database directory or one that holds it. A link in dir's place is removed as a link, so only
// a real directory counts.
bool HoldsDatabase(const fs::path& dir, const fs::path& db_dir) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return false;
  const fs::path disk = fs::canonical(dir, ec);
  if (ec) return false;
  const fs::path db = fs::canonical(db_dir, ec);
  if (ec) return false;
  const auto [d, _] = std::mismatch(disk.begin(), disk.end(), db.begin(), db.end());
  return d == disk.end();
}

}  // namespace

std::vector<DataDisk> DataDisks(const database::Tables& tables, const DatabaseDir& db,
                                database::DiskType disk_type) {
  std::vector<DataDisk> disks;
  for (const DiskSet& set : kDiskSets) {
    if (set.disk_type != disk_type) continue;
    for (int d = 1; d <= database::DataDiskCount(disk_type); ++d) {
      DataDisk disk;
      disk.name = database::DataDiskDirectory(disk_type, d);
      disk.capacity = set.clusters * kClusterBytes;
      for (int i = 0; i < database::kFileCount; ++i) {
        const std::string& code = tables.FileCode(i);
        if (database::AssignedDisk(disk_type, code) != d) continue;
        disk.files.push_back(code);
        const std::uintmax_t bytes = db.FileBytes(code);
        disk.bytes += bytes;
        disk.allocated += (bytes + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
      }
      disks.push_back(std::move(disk));
    }
  }
  return disks;
}

void LayOutDisks(const database::Tables& tables, const std::string& db_dir,
                 const std::string& out_dir, bool force) {
  const DatabaseDir db(db_dir);
  // Not even --force removes the database that the disks are laid out from.
  for (const DiskSet& set : kDiskSets) {
    for (const DataDisk& disk : DataDisks(tables, db, set.disk_type)) {
      const fs::path dir = fs::path(out_dir) / disk.name;
      if (HoldsDatabase(dir, db_dir)) {
        throw ForeignContent(dir.string() + " holds the database " + db_dir +
                             " itself; nothing removed");
      }
    }
  }
  if (!force) {
    for (const DiskSet& set : kDiskSets) {
      for (const DataDisk& disk : DataDisks(tables, db, set.disk_type)) {
        const std::string foreign = Foreign(fs::path(out_dir) / disk.name, disk);
        if (!foreign.empty()) {
          throw ForeignContent(foreign + " was not written by disks; nothing removed "
                               "(--force replaces the disk directories all the same)");
        }
      }
    }
  }
  for (const DiskSet& set : kDiskSets) {
    for (const DataDisk& disk : DataDisks(tables, db, set.disk_type)) {
      const fs::path dir = fs::path(out_dir) / disk.name;
      std::error_code ec;
      fs::remove_all(dir, ec);
      ThrowOnFailure(ec, "remove", dir);
      fs::create_directories(dir, ec);
      ThrowOnFailure(ec, "make the directory", dir);
      for (const std::string& code : disk.files) {
        const fs::path from = db.HostPath(code);
        fs::create_hard_link(from, dir / code, ec);
        if (ec) fs::copy_file(from, dir / code, fs::copy_options::overwrite_existing, ec);
        ThrowOnFailure(ec, "copy " + from.string() + " to", dir / code);
      }
    }
  }
}

}  // namespace dbtools
