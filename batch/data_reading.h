// How a job reads its data: the record loop's fast path, as the run reads
// it, or by characters (character_records.h), and what the job's line of
// the report says about it. With --encoding auto a regular file is scanned
// whole before its first record (its bytes decide, not a guess from its
// start) and a stream is judged by the bytes that arrived first.
#ifndef HARVEL_BATCH_DATA_READING_H_
#define HARVEL_BATCH_DATA_READING_H_

#include <cstdint>
#include <string>

#include "batch/character_records.h"
#include "batch/job.h"
#include "encoding/detection.h"
#include "textio/files/text_input.h"

namespace harvel::batch {

struct DataReading {
  bool byCharacters = false;
  CharacterReading characters;
  // With --encoding auto: what the bytes were found to be.
  bool judged = false;
  encoding::Guess found;
  std::uint64_t highBytes = 0;  // of a regular file, as its scan counted them
};

// Scans the regular file `descriptor` when the encoding is to be found from
// its bytes. False, with errno set, when the scan cannot read it.
bool scanRegularFile(const BatchSettings& settings, int descriptor, encoding::EncodingScan* scan, bool* scanned);

// The reading of one job's `data`; `scan` holds a regular file's bytes when
// `scanned`, else a stream's first bytes are judged here.
Status chooseReading(const BatchSettings& settings, TextInput& data, encoding::EncodingScan& scan, bool scanned,
                     DataReading* reading);

// What the job's line of the report adds: how the data was read, the
// characters the encoding did not know, a fixed-length record cut short.
std::string readingNote(const BatchSettings& settings, const DataReading& reading, const CharacterFindings& findings);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_DATA_READING_H_
