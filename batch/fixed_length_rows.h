// The rows a database load makes of records of a fixed length without line
// ends (--record-length): each record's lines read as the run would read
// them were each ended by CR, kept as the file's bytes, and every value but
// a packed or binary number's converted through the byte table (a code
// page, or the run's own cleaning) into UTF-8, as the text outputs get it.
#ifndef HARVEL_BATCH_FIXED_LENGTH_ROWS_H_
#define HARVEL_BATCH_FIXED_LENGTH_ROWS_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/row_values.h"
#include "encoding/byte_table.h"
#include "encoding/fixed_records.h"
#include "extractor/field_definitions.h"
#include "extractor/places.h"
#include "extractor/record_reader.h"
#include "textio/files/failure_codes.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"
#include "types/field_type.h"

namespace harvel::batch {

// Every record of `data` through `rows` (which trims nothing: blanks are
// known only once converted), whose rows go to `onRow(values, count)` with
// the values of columns `types` (by column) converted, and with `trim` their
// blanks at both ends removed; `records` counts the records read, a short
// last one included.
template <typename OnRow>
Status forEachFixedLengthRow(TextInput& data, std::size_t recordLength, const encoding::ByteTable& table,
                             const FieldDefinitions& definitions, const std::vector<types::FieldType>& types,
                             bool trim, RowValues& rows, RecordBuffer& buffer, long* records, OnRow&& onRow) {
  *records = 0;
  if (definitions.linesPerRecord <= 0) return Status();
  buffer.forgetLines();
  encoding::FixedRecords fixed(data, recordLength, LineUnit::kByte);
  std::vector<std::string> converted;
  const auto convertedRow = [&](const std::vector<std::string>& values, std::size_t count) {
    if (converted.size() < count) converted.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (i < types.size() && types[i].storage != types::Storage::kDigits) {
        converted[i] = values[i];
        continue;
      }
      converted[i].resize(4 * values[i].size() + 8);
      encoding::UnknownCharacters unknown;
      const char* end = encoding::convertBytes(table, values[i], converted[i].data(), &unknown);
      converted[i].resize(static_cast<std::size_t>(end - converted[i].data()));
      if (trim) {
        std::string& value = converted[i];
        value.erase(value.find_last_not_of(' ') + 1);
        value.erase(0, value.find_first_not_of(' '));
      }
    }
    return onRow(static_cast<const std::vector<std::string>&>(converted), count);
  };
  for (;;) {
    RecordOutcome outcome = RecordOutcome::kComplete;
    for (int j = 1; j <= definitions.linesPerRecord; ++j) {
      std::string_view line;
      const Status read = fixed.readLine(&line);
      if (!read.ok()) {
        if (!read.is(code::kEndOfData)) return read.at(place::kDataRead);
        outcome = outcomeAtDataEnd(definitions, j - 1);
        break;
      }
      // Lines past the buffer are still read, so records stay aligned.
      if (j <= kMaxRecordLines) buffer.line[j] = line;
    }
    if (outcome == RecordOutcome::kFinished) return Status();
    ++*records;
    HARVEL_RETURN_IF_FAILED(rows.addRecord(buffer, convertedRow));
    if (outcome == RecordOutcome::kShort) return Status();
  }
}

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_FIXED_LENGTH_ROWS_H_
