#include "shell/stored_record.h"

namespace shell {

// The marker "ZXZX" occurs in the executable only here, at the start of the record.
__attribute__((section(".appcfg"), used)) volatile StoredRecordBytes kStoredRecord = {
    {'Z', 'X', 'Z', 'X', 'h', ' ', 'B', 'Q', 'u', 'o', 'r', 'b', 'i', 'x', ' ', '\0'}};

}  // namespace shell
