// The extraction of one source (or two).
#ifndef QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_
#define QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_

#include "searches/search_context.h"

namespace searches {

void RunSourceExtraction(const SearchContext& context);

}  // namespace searches

#endif  // QUORBIX_SEARCHES_SOURCE_EXTRACTION_H_
