/*
 * Recognises a database directory by its entry names, a file code or HELP.DOC, and loads a write
 * guard with the names to refuse. GuardDatabase protects the floppy disk directories, then the
 * database directory, and last hands the guard a test that asks HoldsDatabase about other
 * directories.
 */
#include "database/database_guard.h"

#include "database/disk_volumes.h"
#include "database/tables.h"
#include "platform/errors.h"

namespace database {
namespace {

constexpr char kHelpDoc[] = "HELP.DOC";

// The names that make a directory a database's.
std::vector<std::string> DatabaseNames(const Tables& tables) {
  std::vector<std::string> names = tables.FileCodes();
  names.push_back(kHelpDoc);
  return names;
}

}  // namespace

bool HoldsDatabase(const Tables& tables, const platform::HeldDirectory& dir,
                   std::string_view besides) {
  return dir.HoldsAnyOf(DatabaseNames(tables), besides);
}

bool HoldsDatabase(const Tables& tables, const std::string& host_dir) {
  try {
    return HoldsDatabase(tables, platform::HeldDirectory::Open(host_dir));
  } catch (const platform::Failure&) {
    return false;  // no directory there, or none that may be read
  }
}

void GuardDatabase(const Tables& tables, const std::string& host_dir, platform::WriteGuard* guard) {
  std::vector<std::string> names = tables.FileCodes();
  // An empty host_dir becomes "." so that dir.back() below has a character to look at; "db" and
  // "db/" both lead to "db/disks".
  const std::string dir = host_dir.empty() ? "." : host_dir;
  const std::string disks = (dir.back() == '/' ? dir : dir + "/") + std::string(kDisksDirectory);
  for (DiskType disk_type : kFloppyDiskTypes) {
    for (int disk = 1; disk <= DataDiskCount(disk_type); ++disk) {
      guard->ProtectNames(disks + "/" + DataDiskDirectory(disk_type, disk), names);
    }
  }
  // Added only after the loop, so the disk directories are protected for the file codes alone.
  names.push_back(kHelpDoc);
  guard->ProtectNames(dir, names);
  guard->ReserveNamesWhere(names,
                           [&tables](const platform::HeldDirectory& held, std::string_view made) {
                             // Without leaving out the name just made, a new AAA in an ordinary
                             // directory would itself turn that directory into a database.
                             return HoldsDatabase(tables, held, made);
                           });
}

}  // namespace database
