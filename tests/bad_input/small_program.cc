// A small stand-in for the program's executable, for the reconfiguration's write-back when it
// runs hundreds of times in these tests: an ELF file with the configuration record in its
// ".appcfg" section, as the program has it, but a fraction of the program's size.
#include "shell/stored_record.h"

int main() { return shell::kStoredRecord.bytes[0] == 'Z' ? 0 : 1; }
