// Every line of a data file into a record sorter, read as every program
// reads a job's lines (item_reader.h), a line longer than 255 bytes joined
// again from the pieces that reading gives: a piece of 255 bytes always has
// a further piece, empty when the line ends there. The lines that lie whole
// in the bytes the file layer holds are found there many bytes at a time,
// as the record loop's fast path finds a record's lines
// (extractor/block_walk.h), and handed on where they lie, with whether
// they are printable throughout; the others are read the general way.
#ifndef HARVEL_RECORD_TYPES_DATA_LINES_H_
#define HARVEL_RECORD_TYPES_DATA_LINES_H_

#include "extractor/record_kernel.h"
#include "record_types/record_sorter.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"

namespace harvel::record_types {

// How sortLines goes: the lines that lie whole in the bytes held found
// there on the kernel path given, or every line read the general way. The
// lines are the same either way.
struct LineRoute {
  bool byBlocks = true;
  KernelPath path = fastestKernelPath();
};

// Ends with the sorter's finish. A failure is a read error (place kDataRead).
Status sortLines(TextInput& data, RecordSorter& sorter, LineRoute route = LineRoute());

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_DATA_LINES_H_
