// The help viewer over HELP.DOC: section 0 first, then any section by its number.
#ifndef QUORBIX_HELP_HELP_VIEWER_H_
#define QUORBIX_HELP_HELP_VIEWER_H_

namespace shell {
struct Session;
}

namespace help {

void RunHelp(shell::Session& session);

}  // namespace help

#endif  // QUORBIX_HELP_HELP_VIEWER_H_
