/*
 * Prepares the disk, if the configuration needs one, and then opens the file.
 */
#include "searches/data_file.h"

#include "database/disk_volumes.h"
#include "shell/session.h"

namespace searches {

void OpenSearchFile(shell::Session& session, const std::string& file_code) {
  // The disk must be selected before the open, which uses the same drive letter; type 0 skips this
  // step.
  if (session.config.disk_type != 0) {
    database::SelectDisk(session.disks, session.config.disk_type, session.config.drive_letter,
                         file_code, session.console, session.output.paging());
  }
  database::OpenDataFile(session.data, session.files, session.disks, session.config.drive_letter,
                         file_code, session.console, session.output.paging());
}

}  // namespace searches
