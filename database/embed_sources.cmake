# Writes OUTPUT, a C++ source holding the bytes of INPUT (database/sources.txt) as an array.
# An empty INPUT (the file is missing) gives an empty table, so the program still builds.
if(INPUT AND EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
  set(present true)
else()
  set(hex "")
  set(present false)
endif()
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REPEAT "[^,]*," 16 sixteen)
string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from database/sources.txt by embed_sources.cmake; do not edit.
#include \"database/source_titles.h\"

namespace database {
namespace {
constexpr char kBytes[${byte_count} + 1] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view EmbeddedSourceTitles() { return std::string_view(kBytes, ${byte_count}); }
bool SourceTitlesEmbedded() { return ${present}; }

}  // namespace database
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
