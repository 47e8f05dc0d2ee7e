/*
 * Shows on the status line which file a scan has reached, as a percentage or by its code.
 */
#include "searches/file_scan.h"

namespace searches {

void ShowScannedFile(const SearchContext& context, ScanDisplay display, int file_index) {
  if (display == ScanDisplay::kProgress) {
    context.status.ShowProgress(file_index);
  } else {
    context.status.ShowMessage(" searching file " + context.tables.FileCode(file_index) + " ");
  }
}

}  // namespace searches
