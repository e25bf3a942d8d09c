// A job's records read by characters, for data that is not plain ASCII
// (UTF-8, a code page) or that has no line ends (records of a fixed
// length): each line decoded into UTF-8 text with its characters' places,
// each field cut by character positions with the same plan the edition's
// output and the CSV writer use, and written by them. ASCII data never
// comes here: it goes the record loop's fast path.
#ifndef HARVEL_BATCH_CHARACTER_RECORDS_H_
#define HARVEL_BATCH_CHARACTER_RECORDS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/job.h"
#include "encoding/byte_table.h"
#include "encoding/character_line.h"
#include "encoding/output_encoding.h"
#include "extractor/field_definitions.h"
#include "extractor/record_kernel.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

// How one job's bytes become characters.
struct CharacterReading {
  const encoding::ByteTable* table = nullptr;  // a code page, or the run's cleaning; null for UTF-8
  std::size_t recordLength = 0;                // records of this many bytes; 0 for lines
  encoding::OutputEncoder* output = nullptr;   // null for UTF-8 output
  // The records that lie whole in an input block go the block path
  // (character_blocks.h) on `path` where it takes them; false reads every
  // record the general way, which writes the same.
  bool byBlocks = true;
  KernelPath path = fastestKernelPath();
};

// What the reading met, for the job's line of the report.
struct CharacterFindings {
  long unknown = 0;                // characters the encoding does not know (or bytes above 127 counted)
  std::vector<std::string> firstUnknownAt;  // "record R line L column C" of the first few
  std::size_t shortRecordBytes = 0;         // of a last fixed-length record cut short
  std::string refusal;             // a character the output set cannot hold, with its place
};

// The record being read, kept by a worker from job to job.
struct CharacterRecord {
  encoding::CharacterLine line[kMaxRecordLines + 1];
  std::string scratch;
  std::vector<char> out;                // a record of the edition's output, put together
  std::string spare;                    // a text on its way into the output's set
  std::vector<std::string_view> texts;  // a record's texts for the CSV writer
  std::vector<std::string> converted;   // those that are converted, by step
  std::vector<char> letterText;         // lines the block path cleans
};

// The unknown characters of a line (or of a field's text, for a code page)
// counted, the first few placed; `firstColumn` is the line's column (from 1)
// of the first of the text.
void noteUnknown(const encoding::UnknownCharacters& unknown, long recordNumber, int lineNumber,
                 std::size_t firstColumn, CharacterFindings* findings);

// Every record of `data` written to `output`, as the edition's output or as
// rows of values (settings.rows). Returns the first failure; `records` counts the
// records whose writing began.
Status writeRecordsByCharacters(const BatchSettings& settings, const CharacterReading& reading, TextInput& data,
                                TextOutput& output, CharacterRecord& record, long* records,
                                CharacterFindings* findings);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_CHARACTER_RECORDS_H_
