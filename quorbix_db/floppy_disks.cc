#include "quorbix_db/floppy_disks.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "database/disk_volumes.h"
#include "database/tables.h"
#include "platform/directory_tree.h"
#include "platform/errors.h"
#include "platform/held_directory.h"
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

// The first thing in the disk directory name of out that no layout wrote: an entry that is not
// one of the disk's data files, by name, as a regular file (not a link, not a directory); the
// disk's own name when it is no directory (a link in its place, say). "" when there is none,
// or no disk directory at all.
std::string Foreign(const platform::HeldDirectory& out, const DataDisk& disk) {
  const platform::EntryKind kind = platform::KindIn(out, disk.name);
  if (kind == platform::EntryKind::kMissing) return "";
  const std::optional<platform::HeldDirectory> dir = platform::SubdirectoryIn(out, disk.name);
  if (!dir) return out.PathOf(disk.name);
  std::vector<std::string> names;
  for (const platform::DirectoryEntry& e : platform::EntriesOf(*dir)) {
    const bool ours = std::find(disk.files.begin(), disk.files.end(), e.name) != disk.files.end() &&
                      e.kind == platform::EntryKind::kRegular;
    if (!ours) names.push_back(e.name);
  }
  if (names.empty()) return "";
  std::sort(names.begin(), names.end());
  return dir->PathOf(names.front());
}

// Whether replacing the disk directory name of out would remove the database itself: it is
// the database directory or one that holds it. A link in its place is removed as a link, so
// only a real directory counts.
bool HoldsDatabase(const platform::HeldDirectory& out, const std::string& name,
                   const fs::path& db_dir) {
  const std::optional<platform::HeldDirectory> dir = platform::SubdirectoryIn(out, name);
  if (!dir) return false;
  const fs::path disk = platform::RealPathOf(*dir);
  std::error_code ec;
  const fs::path db = fs::canonical(db_dir, ec);
  if (ec || disk.empty()) return false;
  const auto [d, _] = std::mismatch(disk.begin(), disk.end(), db.begin(), db.end());
  return d == disk.end();
}

// Runs one host step of the layout; its failure becomes the tool's "cannot STEP PATH: ...".
template <typename Step>
void Taken(const std::string& step, const std::string& path, Step take) {
  try {
    take();
  } catch (const platform::Failure& failure) {
    throw ToolError("cannot " + step + " " + path + ": " + failure.message);
  }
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
  // Every disk directory is checked, removed and made again inside this one directory, held
  // from here on whatever its path leads to meanwhile.
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  ThrowOnFailure(ec, "make the directory", out_dir);
  platform::HeldDirectory out;
  Taken("open the directory", out_dir, [&] { out = platform::HeldDirectory::Open(out_dir); });
  // Not even --force removes the database that the disks are laid out from.
  for (const DiskSet& set : kDiskSets) {
    for (const DataDisk& disk : DataDisks(tables, db, set.disk_type)) {
      if (HoldsDatabase(out, disk.name, db_dir)) {
        throw ForeignContent(out.PathOf(disk.name) + " holds the database " + db_dir +
                             " itself; nothing removed");
      }
    }
  }
  if (!force) {
    for (const DiskSet& set : kDiskSets) {
      for (const DataDisk& disk : DataDisks(tables, db, set.disk_type)) {
        std::string foreign;
        Taken("read", out.PathOf(disk.name), [&] { foreign = Foreign(out, disk); });
        if (!foreign.empty()) {
          throw ForeignContent(foreign + " was not written by disks; nothing removed "
                               "(--force replaces the disk directories all the same)");
        }
      }
    }
  }
  for (const DiskSet& set : kDiskSets) {
    for (const DataDisk& disk : DataDisks(tables, db, set.disk_type)) {
      const std::string dir = out.PathOf(disk.name);
      Taken("remove", dir, [&] { platform::RemoveTree(out, disk.name); });
      Taken("make the directory", dir, [&] { platform::MakeDirectoryIn(out, disk.name); });
      std::optional<platform::HeldDirectory> made;
      Taken("open the directory", dir, [&] { made = platform::SubdirectoryIn(out, disk.name); });
      if (!made) throw ToolError("cannot make the directory " + dir + ": it was replaced");
      for (const std::string& code : disk.files) {
        const std::string from = db.HostPath(code);
        Taken("copy " + from + " to", made->PathOf(code),
              [&] { platform::LinkOrCopyInto(from, *made, code); });
      }
    }
  }
}

}  // namespace dbtools
