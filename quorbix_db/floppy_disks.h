// The floppy data disks of a database: which data files each disk of the 360K and 720K sets
// holds, how much of the disk they fill, and the disks laid out as directories.
#ifndef QUORBIX_QUORBIX_DB_FLOPPY_DISKS_H_
#define QUORBIX_QUORBIX_DB_FLOPPY_DISKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "database/disk_volumes.h"
#include "quorbix_db/tool_error.h"

namespace database {
class Tables;
}

namespace dbtools {

class DatabaseDir;

// The capacities of a formatted DOS floppy: the data area in whole 1024-byte clusters, with 112
// root directory entries.
constexpr std::uintmax_t kClusterBytes = 1024;
constexpr int kRootEntries = 112;

struct DataDisk {
  std::string name;                // "360k-1" to "360k-5", "720k-1", "720k-2"
  std::vector<std::string> files;  // the file codes it holds, in code order
  std::uintmax_t bytes = 0;        // their sizes
  std::uintmax_t allocated = 0;    // their sizes in whole clusters
  std::uintmax_t capacity = 0;     // what the disk's data area holds
  bool Fits() const { return allocated <= capacity && files.size() <= kRootEntries; }
};

// The data disks of a floppy configuration, with the sizes of the files in db; none for the
// hard disk.
std::vector<DataDisk> DataDisks(const database::Tables& tables, const DatabaseDir& db,
                                database::DiskType disk_type);

// A disk directory that holds what disks did not write: nothing was removed.
struct ForeignContent : ToolError {
  using ToolError::ToolError;
};

// Writes out_dir/360k-1 to 360k-5 and 720k-1, 720k-2: one directory per data disk, holding
// exactly that disk's data files from db_dir (hard links where the file system allows them,
// copies otherwise). What out_dir held of these directories before is replaced, but only when
// each holds nothing that a layout does not write (its own data files, by name, as regular
// files), unless force: otherwise nothing is removed and a ToolError names the first thing
// found (ForeignContent). A disk directory that is db_dir or holds it is never replaced, not
// even with force (ForeignContent). Throws ToolError on a failure.
void LayOutDisks(const database::Tables& tables, const std::string& db_dir,
                 const std::string& out_dir, bool force = false);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_FLOPPY_DISKS_H_
