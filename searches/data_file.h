// Opening a data file for a search: in a floppy configuration the disk that holds it is chosen
// (and asked for) first; then the file is opened on the data channel.
#ifndef QUORBIX_SEARCHES_DATA_FILE_H_
#define QUORBIX_SEARCHES_DATA_FILE_H_

#include <string>

namespace shell {
struct Session;
}

namespace searches {

void OpenSearchFile(shell::Session& session, const std::string& file_code);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_DATA_FILE_H_
