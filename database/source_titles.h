// The source titles as the build embeds them from database/sources.txt: one title a line, in
// source-index order 1 to 318. Generated into the build directory by embed_sources.cmake.
#ifndef QUORBIX_DATABASE_SOURCE_TITLES_H_
#define QUORBIX_DATABASE_SOURCE_TITLES_H_

#include <string_view>

namespace database {

std::string_view EmbeddedSourceTitles();  // the file's bytes; empty when it was missing
bool SourceTitlesEmbedded();              // false when the build found no sources.txt

}  // namespace database

#endif  // QUORBIX_DATABASE_SOURCE_TITLES_H_
