// The extraction of one source (or two).
#ifndef QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_
#define QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_

namespace shell {
struct Session;
}

namespace searches {

void RunSourceExtraction(shell::Session& session);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_
