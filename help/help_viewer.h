// The help viewer over HELP.DOC: section 0 first, then any section by its number.
#ifndef QUORBIX_HELP_HELP_VIEWER_H_
#define QUORBIX_HELP_HELP_VIEWER_H_

#include "help/help_channel.h"

namespace database {
class Tables;
}  // namespace database

namespace platform {
class Files;
}  // namespace platform

namespace screen {
class Console;
}  // namespace screen

namespace help {

// Opens HELP.DOC on the channel at its first use; a failure on the way is thrown tagged as
// the help file opening.
void RunHelp(screen::Console& console, platform::Files& files, const database::Tables& tables,
             HelpChannel& channel);

}  // namespace help

#endif  // QUORBIX_HELP_HELP_VIEWER_H_
