// Every line of a data file into a record sorter, read as every program
// reads a job's lines (item_reader.h), a line longer than 255 bytes joined
// again from the pieces that reading gives: a piece of 255 bytes always has
// a further piece, empty when the line ends there.
#ifndef HARVEL_RECORD_TYPES_DATA_LINES_H_
#define HARVEL_RECORD_TYPES_DATA_LINES_H_

#include "record_types/record_sorter.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"

namespace harvel::record_types {

// Ends with the sorter's finish. A failure is a read error (place kDataRead).
Status sortLines(TextInput& data, RecordSorter& sorter);

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_DATA_LINES_H_
