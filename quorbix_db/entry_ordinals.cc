/*
 * Finds the position of an entry's first record in its data file, counting records from 1. The
 * scan goes on from the last hit, so lookups in file order need no fresh start.
 */
#include "quorbix_db/entry_ordinals.h"

namespace dbtools {
namespace {

bool SameRecord(const database::Record& a, const database::Record& b) {
  return a.surname == b.surname && a.next_name == b.next_name && a.least_name == b.least_name &&
         a.countries == b.countries && a.sources == b.sources;
}

}  // namespace

// Entries of 1, 3 and 1 records begin at 1, 2 and 5.
bool EntryOrdinals::NextEntry() {
  database::Record record;
  while (!db_.data().AtEnd()) {
    db_.data().Read(&record);
    ++read_;
    const bool begins = !continues_;
    continues_ = record.Continues();
    if (begins) {
      current_ = std::move(record);
      at_ = read_;
      return true;
    }
  }
  return false;
}

long EntryOrdinals::Find(std::string_view file_code, const database::Record& first,
                         bool again) {
  if (again && open_ == file_code && at_ > 0 && SameRecord(current_, first)) return at_;
  // The second pass starts over from the first record, for entries that lie before the last hit.
  for (int pass = 0; pass < 2; ++pass) {
    if (open_ != file_code || pass == 1) {
      open_ = std::string(file_code);
      db_.Open(open_);
      read_ = 0;
      at_ = 0;
      continues_ = false;
    }
    while (NextEntry()) {
      if (SameRecord(current_, first)) return at_;
    }
  }
  return 0;
}

}  // namespace dbtools
