// Where in a data file, sorted by surname, a forward read for a surname may begin: found by
// bisection over the file's bytes, so that the name searches read only the blocks around the
// surnames they look for, whatever the size of the file.
//
// A read from here and a read from the landing place find the same records from the place on
// as long as the file keeps what a forward read of a sorted file assumes: its records in
// surname order, each one line ended by CR LF. Each probe reads a few kilobytes at the middle of
// the range left and takes the whole lines in them. Where a probe cannot tell a line's start
// for sure (a lone CR or line feed, a quoted field that holds a line end, a line that is not
// five fields, byte 0 or byte 26) or finds the order broken (a line sorting after one further
// on, among the lines of all probes), the channel stays where it is and the search reads on
// from there as it always did. A break that no probe meets goes unseen: the records read then
// may differ from those a read from the start finds past the break (quorbix-db check reports
// every such break).
#ifndef QUORBIX_DATABASE_SURNAME_PLACE_H_
#define QUORBIX_DATABASE_SURNAME_PLACE_H_

#include <functional>
#include <string_view>

#include "database/record_reader.h"

namespace database {

// True for a surname that sorts before the place looked for: a record bearing it is passed over
// by the search. It holds for every surname that sorts before one it holds for.
using SortsBefore = std::function<bool(std::string_view surname)>;

// Moves the open channel, which stands where a record begins, forward to the start of the
// last record that a probe found sorting before the place (or leaves it where it is, as above).
// Returns whether it moved. A rest of the file no longer than a few of the channel's blocks is
// left to the forward read, which reads as much.
bool MoveTowardsSurname(DataChannel& data, const SortsBefore& before);

}  // namespace database

#endif  // QUORBIX_DATABASE_SURNAME_PLACE_H_
