// The help channel: HELP.DOC, read at byte positions, open from its first use to the end of the
// run.
#ifndef QUORBIX_HELP_HELP_CHANNEL_H_
#define QUORBIX_HELP_HELP_CHANNEL_H_

#include <memory>

#include "platform/files.h"

namespace help {

struct HelpChannel {
  bool open = false;  // HELP.DOC is open; the recovery of a missing file clears it
  std::unique_ptr<platform::RandomFile> file;
};

}  // namespace help

#endif  // QUORBIX_HELP_HELP_CHANNEL_H_
