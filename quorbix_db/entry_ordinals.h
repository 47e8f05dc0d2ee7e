// Where an entry found by a search begins in its data file, as the GEDCOM identifiers name it:
// the ordinal of its first record, the same as export counts them. Found by reading the file
// again with the tool's own reader, onwards from the entry found last, since a search hands
// its entries on in the order of the file (and from the start again when one lies before).
#ifndef QUORBIX_QUORBIX_DB_ENTRY_ORDINALS_H_
#define QUORBIX_QUORBIX_DB_ENTRY_ORDINALS_H_

#include <string>
#include <string_view>

#include "database/record_reader.h"
#include "quorbix_db/entry_records.h"

namespace dbtools {

class EntryOrdinals {
 public:
  explicit EntryOrdinals(const std::string& dir) : db_(dir) {}

  // The ordinal (from 1) in the data file file_code of the first record of an entry that is
  // equal in its five fields to first: with again, the one found last if it is equal; else the
  // next such after it, else the first such from the file's start. 0 when the file holds none.
  // again tells an entry found a second time (for another name) from the next of two entries
  // alike. A file that cannot be read throws platform::Failure.
  long Find(std::string_view file_code, const database::Record& first, bool again);

 private:
  // Reads the next record that begins an entry; false at the end of the file.
  bool NextEntry();

  DatabaseDir db_;
  std::string open_;          // the file being read
  long read_ = 0;             // its records read
  long at_ = 0;               // the ordinal of current_, 0 before the first
  bool continues_ = false;    // the record read last continues its entry
  database::Record current_;  // the first record of an entry, read last
};

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_ENTRY_ORDINALS_H_
