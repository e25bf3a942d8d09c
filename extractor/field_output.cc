#include "extractor/field_output.h"

#include <algorithm>
#include <cstring>

#include "extractor/file_numbers.h"
#include "extractor/places.h"
#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"
#include "textio/files/number_text.h"
#include "textio/files/text_file.h"

namespace harvel {
namespace {

// The output of one record is assembled in the output file's buffer when
// the free part of it holds the most the record can write; otherwise in a
// block of memory handed to the file layer in one write, rather than in a
// write for every quote, text and separator. Either way the bytes count as
// written at the end of every record and before every failure, so the output
// file holds exactly what the fields wrote, and the buffer is written out at
// the same bytes as if every record were handed over with writeText.
constexpr std::size_t kRecordTextSize = 16 * 1024;
// One field at most: a quote, a line's 255 bytes copied in whole chunks,
// and `after` copied whole.
constexpr std::size_t kFieldRoom = 1 + kMaxTextLength + kTextChunk + sizeof(FieldStep::after);

// The bytes a field's text takes: at most the width, and no more than the
// line holds from the start column on.
std::size_t mostTextBytes(const FieldStep& step) {
  if (step.textStart >= kMaxTextLength) return 0;
  return std::min<std::size_t>(step.textWidth, kMaxTextLength - step.textStart);
}

Status handOver(const char* start, const char* end) {
  return writeText(kOutputFileNumber, std::string_view(start, static_cast<std::size_t>(end - start)))
      .at(place::kRecordWrite);
}

// At most `width` bytes of `line` from offset `start` on; empty when the
// line is shorter.
std::string_view piece(const RecordLine& line, std::size_t start, std::size_t width) {
  if (start >= line.length) return {};
  return line.view().substr(start, width);
}

// Writes the field's text and what follows it at `out`; returns the end.
// The text is copied in whole chunks, which stay inside the line (it keeps
// a chunk of room past its text) but may run past the text's end at `out`:
// the bytes past it are written over by what follows or never counted.
// Inline: it is the body of the record loops below.
inline char* appendField(char* out, const FieldStep& step, const RecordBuffer& buffer) {
  const std::string_view text = piece(buffer.line[step.textLine], step.textStart, step.textWidth);
  for (std::size_t done = 0; done < text.size(); done += kTextChunk) {
    std::memcpy(out + done, text.data() + done, kTextChunk);
  }
  out += text.size();
  std::memcpy(out, step.after, sizeof step.after);
  return out + step.afterLength;
}

Status commit(const char* start, const char* end) {
  return commitOutput(kOutputFileNumber, static_cast<std::size_t>(end - start)).at(place::kRecordWrite);
}

// Writes the record straight into the output file's buffer at `start`,
// which has room for the plan's most bytes.
Status writeInPlace(const OutputPlan& plan, const RecordBuffer& buffer, char* start) {
  char* out = start;
  for (const FieldStep& step : plan.fields) {
    if (step.openingQuote) *out++ = '"';
    if (!step.failure.ok()) {
      HARVEL_RETURN_IF_FAILED(commit(start, out));
      return step.failure;
    }
    out = appendField(out, step, buffer);
  }
  return commit(start, out);
}

// Writes the record through a block of memory, handed over whenever it may
// not hold the next field.
Status writeInPieces(const OutputPlan& plan, const RecordBuffer& buffer) {
  char text[kRecordTextSize];
  char* out = text;
  for (const FieldStep& step : plan.fields) {
    if (static_cast<std::size_t>(text + kRecordTextSize - out) < kFieldRoom) {
      HARVEL_RETURN_IF_FAILED(handOver(text, out));
      out = text;
    }
    if (step.openingQuote) *out++ = '"';
    if (!step.failure.ok()) {
      HARVEL_RETURN_IF_FAILED(handOver(text, out));
      return step.failure;
    }
    out = appendField(out, step, buffer);
  }
  return handOver(text, out);
}

}  // namespace

// Codes are compared exactly as stored: a fraction, 5 and every code not
// listed write nothing.
std::string_view separatorFor(Edition edition, float sepCode) {
  if (sepCode == 0.0f) return edition == Edition::kAutoQuoted ? "," : " ";
  if (sepCode == 1.0f || sepCode == 4.0f) return "\r\n";
  if (sepCode == 3.0f) return ",";
  if (sepCode == 6.0f) return ".";
  if (sepCode == 7.0f) return "/";
  if (sepCode == 8.0f) return ":";
  return "";
}

FieldSource fieldSourceOf(const FieldRow& row) {
  FieldSource source;
  // Converted in this order; the first that does not fit is the failure,
  // and nothing of the field is written.
  std::int16_t startCol = 0, lineNo = 0, width = 0;
  Status conversion = roundFloatToInt16(row.startCol, &startCol).at(place::kFieldStartCol);
  if (conversion.ok()) {
    conversion = roundFloatToInt16(row.lineNo, &lineNo).at(place::kFieldLineNo);
  }
  if (conversion.ok()) {
    conversion = roundFloatToInt16(row.width, &width).at(place::kFieldWidth);
  }
  if (!conversion.ok()) {
    source.failure = conversion;
    return source;
  }
  source.takesText = row.sepCode != 4.0f && lineNo > 0;
  if (!source.takesText) return source;
  if (startCol < 1 || width < 0) {
    source.failure = Status::failure(code::kArgumentOutOfRange).at(place::kFieldText);
  } else if (lineNo <= kMaxRecordLines && width > 0) {
    source.textLine = lineNo;
    source.textStart = static_cast<std::uint16_t>(startCol - 1);
    source.textWidth = static_cast<std::uint16_t>(width);
  }
  return source;
}

OutputPlan planOutput(Edition edition, const FieldDefinitions& definitions) {
  OutputPlan plan;
  plan.fields.reserve(definitions.fieldCount);
  for (int i = 1; i <= definitions.fieldCount; ++i) {
    const FieldRow& row = definitions.table.row[i];
    const FieldRow& before = definitions.table.row[i - 1];
    FieldStep step;
    const FieldSource source = fieldSourceOf(row);

    bool openingQuote, closingQuote;
    if (edition == Edition::kAutoQuoted) {
      // Code 2 joins a field with the next inside one pair of quotes.
      openingQuote = before.sepCode != 2.0f;
      closingQuote = row.sepCode != 2.0f;
    } else {
      openingQuote = closingQuote = row.quoteFlag == 1.0f;
    }
    // The text's position is checked once the opening quote is written; a
    // field whose numbers do not fit writes nothing at all.
    step.openingQuote = source.takesText && openingQuote;
    step.textLine = source.textLine;
    step.textStart = source.textStart;
    step.textWidth = source.textWidth;
    step.failure = source.failure;
    const bool takesText = source.takesText;

    std::string after;
    if (takesText && closingQuote) after += '"';
    after += separatorFor(edition, row.sepCode);
    after.copy(step.after, sizeof step.after);
    step.afterLength = static_cast<std::uint8_t>(after.size());
    plan.fields.push_back(step);
  }
  // A text's last chunk may run up to a chunk past its end, and `after` is
  // copied whole.
  plan.mostBytes = kTextChunk + sizeof(FieldStep::after);
  for (const FieldStep& step : plan.fields) {
    plan.mostBytes += (step.openingQuote ? 1 : 0) + mostTextBytes(step) + step.afterLength;
  }
  return plan;
}

Status writeRecord(const OutputPlan& plan, const RecordBuffer& buffer) {
  OutputRoom room;
  HARVEL_RETURN_IF_FAILED(takeOutputRoom(kOutputFileNumber, &room).at(place::kRecordWrite));
  if (plan.mostBytes <= room.size) return writeInPlace(plan, buffer, room.at);
  return writeInPieces(plan, buffer);
}

}  // namespace harvel
