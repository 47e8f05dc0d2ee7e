// The stored configuration record inside the executable. It sits alone in the ELF section
// ".appcfg" so that reconfiguration can find it in the file by the section table, and it is
// volatile so that every read comes from the bytes the file carries rather than from a
// constant folded into the code.
#ifndef QUORBIX_SHELL_STORED_RECORD_H_
#define QUORBIX_SHELL_STORED_RECORD_H_

namespace shell {

struct StoredRecordBytes {
  char bytes[16];  // 15 characters and a terminating 0
};

extern "C" volatile StoredRecordBytes kStoredRecord;

}  // namespace shell

#endif  // QUORBIX_SHELL_STORED_RECORD_H_
