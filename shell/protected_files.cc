#include "shell/protected_files.h"

#include "platform/errors.h"
#include "platform/executable_path.h"
#include "shell/config.h"
#include "shell/session.h"

namespace shell {
namespace {

void AddIfFound(const platform::Files& files, const std::string& dos_name,
                std::vector<std::string>* paths) {
  try {
    paths->push_back(files.Resolve(dos_name));
  } catch (const platform::Failure&) {
    // missing, or on a drive without a disk: nothing there to protect
  }
}

}  // namespace

std::vector<std::string> ProtectedPaths(const Session& session) {
  const platform::Files& files = session.files;
  std::vector<std::string> paths;
  std::vector<std::string> prefixes = {""};
  if (session.config.disk_type != 0) prefixes.push_back(std::string(1, session.config.drive_letter) + ":");
  for (const std::string& prefix : prefixes) {
    for (int i = 0; i < database::kFileCount; ++i) {
      AddIfFound(files, prefix + session.tables.FileCode(i), &paths);
    }
  }
  AddIfFound(files, "HELP.DOC", &paths);
  const std::string& dir = session.executable_dir;
  const std::string exe = ExecutableName(session.config.cover_name);
  AddIfFound(files, dir.empty() ? exe : (dir.back() == '/' ? dir + exe : dir + "/" + exe), &paths);
  // The running image itself, even after a reconfiguration has renamed or replaced its file.
  paths.push_back(platform::RunningExecutablePath());
  return paths;
}

}  // namespace shell
