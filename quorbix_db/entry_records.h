// A person's entry as the tools handle it, whole: the three names, the country groups and every
// citation, however many records it takes in a data file. Reading joins the records of an entry;
// writing splits the citations into as many records as the 255-character fields need.
#ifndef QUORBIX_QUORBIX_DB_ENTRY_RECORDS_H_
#define QUORBIX_QUORBIX_DB_ENTRY_RECORDS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "database/record_reader.h"
#include "platform/files.h"

namespace dbtools {

struct Entry {
  std::string surname;
  std::string next_name;
  std::string least_name;
  std::string countries;  // the groups of the first record
  std::string sources;    // the citations of every record, without continuation marks
  bool operator==(const Entry&) const = default;
};

// A field as a data file holds it: in double quotes when it holds a comma.
std::string FieldText(std::string_view value);

// One record as a data file holds it: the five field texts (each as FieldText gives it, or in
// another form the reader takes alike) separated by commas, ended with CR LF.
std::string RecordLine(std::string_view surname, std::string_view next_name,
                       std::string_view least_name, std::string_view countries,
                       std::string_view sources);

// The records of an entry as a data file holds them, each ended with CR LF: the citations are
// split between citations so that no sources field, its "*" included, is longer than 255
// characters; every record repeats the names, and only the first carries the countries. A field
// holding a comma is written in double quotes. REQUIRES: no citation longer than 254 characters
// and every field without a double quote.
std::string EntryRecords(const Entry& entry);

// The directory of a database, read through the program's data channel: file codes are looked
// up there as the program looks them up in its current directory.
class DatabaseDir {
 public:
  explicit DatabaseDir(const std::string& dir);
  // Opens the data file with this code on the channel. Throws platform::Failure (53 when the
  // file is missing).
  void Open(const std::string& file_code);
  bool Exists(const std::string& file_code) const;
  // The size in bytes of an existing data file; 0 for a missing one.
  std::uintmax_t FileBytes(const std::string& file_code) const;
  // The host path of an existing data file. Throws platform::Failure(53) for a missing one.
  std::string HostPath(const std::string& file_code) const;
  database::DataChannel& data() { return data_; }

 private:
  platform::Files files_;
  database::DataChannel data_;
};

// Reads the next entry of the open file: its first record and every continuation record.
// *last_record holds the entry's last record afterwards. Returns false at the end of the file.
// A file that ends inside a record, or after a "*", throws platform::Failure(62).
bool ReadEntry(database::DataChannel& data, database::Record* last_record, Entry* entry,
               int* records);

}  // namespace dbtools

#endif  // QUORBIX_QUORBIX_DB_ENTRY_RECORDS_H_
