// The record loop: every record of the open data file (file 10) read and
// written to the open output file (file 11), until the data runs out.
#ifndef HARVEL_EXTRACTOR_RECORD_LOOP_H_
#define HARVEL_EXTRACTOR_RECORD_LOOP_H_

#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "textio/files/status.h"

namespace harvel {

// Returns the first failure: a read error of the disk, or a field that
// cannot be written (with everything before it written). `recordsWritten`
// counts the records whose writing began. A record of no lines (a
// linesPerRecord of 0 or less) means the data is finished at once.
Status writeAllRecords(const FieldDefinitions& definitions, Edition edition, long* recordsWritten);

}  // namespace harvel

#endif  // HARVEL_EXTRACTOR_RECORD_LOOP_H_
