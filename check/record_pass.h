// RecordPass: the data file read record by record with the project's record
// reader, exactly as the run reads it, to count the records and to see what
// the fields will hold. The first records are also written by the project's
// field output, into memory, for the preview.
#ifndef HARVEL_CHECK_RECORD_PASS_H_
#define HARVEL_CHECK_RECORD_PASS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "check/read_only_file_system.h"
#include "extractor/edition.h"
#include "extractor/field_definitions.h"
#include "extractor/field_output.h"
#include "textio/files/status.h"

namespace harvel::checker {

struct PreviewRecord {
  long number = 0;                 // from 1
  int linesRead = 0;
  std::vector<std::string> lines;  // lines 1 on, as the record buffer holds them
  std::string output;              // the bytes the field output wrote
  Status failure;                  // that ended the writing, if any
};

struct RecordCensus {
  long records = 0;         // written, the short one included
  bool lastIsShort = false; // the last record written is short
  int shortLines = 0;       // lines of that short record
  // Lines of a last record that is not written (0 when the data ended at a
  // record's end).
  int unwrittenLines = 0;
  std::uint64_t linesRead = 0;  // every line the reading delivered
  // Per field (index 0 is field 1): records whose text holds a double
  // quote, and the first of them.
  std::vector<long> quotedTexts, firstQuotedRecord;
  std::vector<PreviewRecord> preview;
};

// A field whose text comes from a line of the record.
struct TextField {
  int field;  // from 0
  FieldSource source;
};
std::vector<TextField> textFields(const FieldDefinitions& definitions);

// Reads `dataFile` on `files` to its end, writing the first `previewCount`
// records to the sink of `files`; with `previewOnly` no further than those.
Status passRecords(const FieldDefinitions& definitions, Edition edition, const std::string& dataFile,
                   int previewCount, ReadOnlyFileSystem& files, RecordCensus* census, bool previewOnly = false);

}  // namespace harvel::checker

#endif  // HARVEL_CHECK_RECORD_PASS_H_
