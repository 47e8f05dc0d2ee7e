/*
 * Builds one guard from the session as it stands at the call, adding in turn the files and names
 * that output may not take.
 */
#include "shell/protected_files.h"

#include <optional>
#include <string>

#include "database/database_guard.h"
#include "platform/executable_path.h"
#include "shell/config.h"
#include "shell/session.h"

namespace shell {

platform::WriteGuard ProtectedFiles(const Session& session) {
  const platform::Files& files = session.files;
  platform::WriteGuard guard;
  database::GuardDatabase(session.tables, ".", &guard);
  // With no data drive, or one that maps to no host directory, this step adds nothing.
  if (const std::optional<char> data_drive = session.config.data_drive()) {
    if (const std::optional<std::string> drive = files.drives().HostDir(*data_drive)) {
      guard.ProtectNames(*drive, session.tables.FileCodes());
    }
  }
  const std::string& dir = session.executable_dir;
  // An empty directory stands for the current one, as in the reconfiguration's write-back.
  guard.ProtectNames(dir.empty() ? "." : dir, {ExecutableName(session.config.cover_name)});
  // The running image itself, even after a reconfiguration has renamed or replaced its file.
  guard.ProtectFile(platform::RunningExecutablePath());
  guard.RefuseExecutables();
  return guard;
}

}  // namespace shell
