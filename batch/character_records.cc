#include "batch/character_records.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "batch/character_blocks.h"
#include "batch/csv_output.h"
#include "encoding/byte_table.h"
#include "encoding/fixed_records.h"
#include "encoding/utf8_decoder.h"
#include "extractor/places.h"
#include "extractor/record_reader.h"
#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"

namespace harvel::batch {
namespace {

// The lines of the data: ended by CR as the run reads them (their pieces
// counted in characters for UTF-8), or cut from records of a fixed length.
class LineSource {
 public:
  LineSource(TextInput& data, const CharacterReading& reading, std::string* scratch)
      : unit_(reading.table == nullptr ? LineUnit::kUtf8Character : LineUnit::kByte),
        lines_(data),
        scratch_(scratch) {
    if (reading.recordLength > 0) {
      fixed_ = std::make_unique<encoding::FixedRecords>(data, reading.recordLength, unit_);
    }
  }

  Status next(std::string_view* line) {
    if (fixed_ != nullptr) return fixed_->readLine(line);
    return lines_.readLine(scratch_, line, unit_);
  }

  std::size_t shortRecordBytes() const { return fixed_ != nullptr ? fixed_->shortRecordBytes() : 0; }

 private:
  LineUnit unit_;
  InputReader lines_;
  std::string* scratch_;
  std::unique_ptr<encoding::FixedRecords> fixed_;
};

constexpr std::size_t kShownPlaces = 3;

// A line as read: a code page's bytes are kept as they are, positions being
// bytes, and converted only as the fields are written; UTF-8 is decoded.
void decode(const CharacterReading& reading, std::string_view bytes, long recordNumber, int lineNumber,
            encoding::CharacterLine* line, CharacterFindings* findings) {
  if (reading.table != nullptr) {
    line->storeBytes(bytes);
    return;
  }
  encoding::UnknownCharacters unknown;
  encoding::decodeUtf8(bytes, line, &unknown);
  if (unknown.count > 0) noteUnknown(unknown, recordNumber, lineNumber, 1, findings);
}

// Reads the next record as readRecord does, by characters; `recordNumber`
// is its number in the file, for the findings.
Status readRecord(LineSource& source, const CharacterReading& reading, const FieldDefinitions& definitions,
                  long recordNumber, CharacterRecord& record, CharacterFindings* findings, RecordOutcome* outcome) {
  for (int j = 1; j <= definitions.linesPerRecord; ++j) {
    std::string_view bytes;
    const Status read = source.next(&bytes);
    if (!read.ok()) {
      if (!read.is(code::kEndOfData)) return read.at(place::kDataRead);
      *outcome = outcomeAtDataEnd(definitions, j - 1);
      return Status();
    }
    // Lines past the buffer are still read, so records stay aligned.
    if (j <= kMaxRecordLines) decode(reading, bytes, recordNumber, j, &record.line[j], findings);
  }
  *outcome = RecordOutcome::kComplete;
  return Status();
}

// The most bytes a text of `characters` characters takes where it is
// written: 4 bytes a character in UTF-8, twice that for a set such as a
// stateful one that adds shifts, and room for whole words past its end.
constexpr std::size_t roomForText(std::size_t characters) { return 8 * characters + 16; }

// The UTF-8 text `piece` of `line` written at `to`, a code page's bytes
// converted on the way; returns the end.
[[gnu::always_inline]] inline char* writeUtf8(const CharacterReading& reading, const encoding::CharacterLine& line, const FieldSource& source,
                std::string_view piece, long recordNumber, CharacterFindings* findings, char* to) {
  if (!line.byBytes || reading.table == nullptr) {
    std::memcpy(to, piece.data(), piece.size());
    return to + piece.size();
  }
  encoding::UnknownCharacters unknown;
  char* end = encoding::convertBytes(*reading.table, piece, to, &unknown);
  if (unknown.count > 0) noteUnknown(unknown, recordNumber, source.textLine, source.textStart + 1u, findings);
  return end;
}

// The UTF-8 text [to, utf8End) rewritten at `to` in the output's set;
// null when a character cannot be written there.
[[gnu::noinline]] char* writeInOutputSet(const CharacterReading& reading, const FieldSource& source,
                                         CharacterRecord& record, long recordNumber, CharacterFindings* findings,
                                         char* to, char* utf8End) {
  const std::string_view utf8(to, static_cast<std::size_t>(utf8End - to));
  std::string& converted = record.spare;
  converted.clear();
  std::size_t failedAt = 0;
  std::string refusal;
  if (!reading.output->append(utf8, &converted, &failedAt, &refusal) ||
      converted.size() > roomForText(source.textWidth) - 8) {
    if (refusal.empty()) refusal = "the text grows too long in " + reading.output->name();
    findings->refusal = "record " + std::to_string(recordNumber) + " line " + std::to_string(source.textLine) +
                        " column " + std::to_string(source.textStart + failedAt + 1) + ": " + refusal;
    return nullptr;
  }
  std::memcpy(to, converted.data(), converted.size());
  return to + converted.size();
}

// The text `source` cuts from the record written at `to`, which has room
// for it (roomForText), in UTF-8 or in the output's set; returns the end,
// or null when a character cannot be written in that set.
[[gnu::always_inline]] inline char* writeText(const CharacterReading& reading, const FieldSource& source,
                                              CharacterRecord& record, long recordNumber,
                                              CharacterFindings* findings, char* to) {
  const encoding::CharacterLine& line = record.line[source.textLine];
  const std::string_view piece = line.piece(source.textStart, source.textWidth);
  if (piece.empty()) return to;
  char* const end = writeUtf8(reading, line, source, piece, recordNumber, findings, to);
  if (reading.output == nullptr) return end;
  return writeInOutputSet(reading, source, record, recordNumber, findings, to, end);
}

Status refused() { return Status::failure(code::kArgumentOutOfRange).at(place::kRecordWrite); }

// The most bytes one record of `plan` writes by characters.
std::size_t recordRoom(const OutputPlan& plan) {
  std::size_t room = sizeof(FieldStep::after);
  for (const FieldStep& step : plan.fields) {
    room += 1 + roomForText(std::min<std::size_t>(step.source.textWidth, kMaxTextLength)) + sizeof step.after;
  }
  return room;
}

// The edition's output of one record, as writeRecord writes it.
Status writeEditionRecord(const OutputPlan& plan, const CharacterReading& reading, CharacterRecord& record,
                          long recordNumber, TextOutput& output, CharacterFindings* findings) {
  char* const start = record.out.data();
  char* to = start;
  const auto written = [&output, start](const char* end) {
    return output.write(std::string_view(start, static_cast<std::size_t>(end - start))).at(place::kRecordWrite);
  };
  for (std::size_t i = 0; i < plan.wholeFields; ++i) {
    const FieldStep& step = plan.fields[i];
    *to = '"';
    to += step.openingQuote;
    char* const end = writeText(reading, step.source, record, recordNumber, findings, to);
    if (end == nullptr) {
      HARVEL_RETURN_IF_FAILED(written(to));
      return refused();
    }
    std::memcpy(end, step.after, sizeof step.after);
    to = end + step.afterLength;
  }
  if (plan.wholeFields == plan.fields.size()) return written(to);
  // The failing field: its opening quote, if any, is written before its
  // failure is raised.
  const FieldStep& failing = plan.fields[plan.wholeFields];
  if (failing.openingQuote) *to++ = '"';
  HARVEL_RETURN_IF_FAILED(written(to));
  return failing.source.failure;
}

Status writeCsvRecord(const CsvPlan& plan, const CharacterReading& reading, CharacterRecord& record,
                      long recordNumber, CsvWriter& writer, CharacterFindings* findings) {
  record.texts.resize(plan.steps.size());
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const FieldSource& source = plan.steps[i].source;
    // A failing field ends the record before its text is wanted.
    if (!source.failure.ok()) break;
    const encoding::CharacterLine& line = record.line[source.textLine];
    if (plan.steps[i].keepsBytes || (reading.output == nullptr && !(line.byBytes && reading.table != nullptr))) {
      record.texts[i] = line.piece(source.textStart, source.textWidth);
      continue;
    }
    std::string& text = record.converted[i];
    text.resize(roomForText(source.textWidth));
    char* const end = writeText(reading, source, record, recordNumber, findings, text.data());
    if (end == nullptr) return refused();
    text.resize(static_cast<std::size_t>(end - text.data()));
    record.texts[i] = text;
  }
  return writer.writeRecordTexts(record.texts);
}

}  // namespace

void noteUnknown(const encoding::UnknownCharacters& unknown, long recordNumber, int lineNumber,
                 std::size_t firstColumn, CharacterFindings* findings) {
  findings->unknown += unknown.count;
  for (int i = 0; i < unknown.count && i < encoding::UnknownCharacters::kShown; ++i) {
    if (findings->firstUnknownAt.size() == kShownPlaces) break;
    findings->firstUnknownAt.push_back("record " + std::to_string(recordNumber) + " line " +
                                       std::to_string(lineNumber) + " column " +
                                       std::to_string(firstColumn + unknown.firstAt[i]));
  }
}

Status writeRecordsByCharacters(const BatchSettings& settings, const CharacterReading& reading, TextInput& data,
                                TextOutput& output, CharacterRecord& record, long* records,
                                CharacterFindings* findings) {
  *records = 0;
  const FieldDefinitions& definitions = *settings.definitions;
  for (encoding::CharacterLine& line : record.line) line.characters = 0;
  const RowOutput* rows = settings.rows;
  record.converted.resize(rows != nullptr ? rows->values.steps.size() : 0);
  if (rows == nullptr) record.out.resize(std::max(record.out.size(), recordRoom(settings.loopPlan->output)));
  std::unique_ptr<CsvWriter> writer;
  if (rows != nullptr) {
    writer = std::make_unique<CsvWriter>(output, rows->values, rows->trim, *rows->form);
    HARVEL_RETURN_IF_FAILED(writer->writeHeader(rows->names, rows->header));
  }
  Status done;
  if (definitions.linesPerRecord > 0) {
    LineSource source(data, reading, &record.scratch);
    const LetterBlockPlan blocks = planLetterBlocks(settings, reading);
    InputReader reader(data);
    for (;;) {
      if (blocks.usable) {
        // The records that lie whole in the bytes in memory, then, when the
        // pass stopped at one it does not take, that record the general way.
        BlockBytes bytes;
        std::string_view inMemory;
        done = reader.peek(&inMemory, &bytes.toDataEnd).at(place::kDataRead);
        if (!done.ok()) break;
        bytes.at = inMemory.data();
        bytes.size = inMemory.size();
        const LetterPassState state{*records, findings, &record};
        BlockPass pass;
        if (rows != nullptr && !blocks.cutRows.usable) {
          pass = writeRowLetters(reading.path, blocks, rows->values, definitions.linesPerRecord, bytes, *writer, state,
                                 &done);
        } else {
          OutputRoom room;
          done = output.takeRoom(&room).at(place::kRecordWrite);
          if (!done.ok()) break;
          pass = rows != nullptr ? writeCutRowLetters(reading.path, blocks, definitions.linesPerRecord, bytes, room, state)
                                 : writeEditionLetters(reading.path, blocks, settings.loopPlan->output,
                                                       definitions.linesPerRecord, bytes, room, state);
          reader.take(pass.bytesTaken);
          done = output.commit(pass.bytesWritten).at(place::kRecordWrite);
        }
        *records += pass.records;
        if (!done.ok()) break;
        if (rows != nullptr && !blocks.cutRows.usable) reader.take(pass.bytesTaken);
        if (!pass.atRecordOutsideBytes) continue;
      }
      RecordOutcome outcome;
      done = readRecord(source, reading, definitions, *records + 1, record, findings, &outcome);
      if (!done.ok() || outcome == RecordOutcome::kFinished) break;
      ++*records;
      done = rows != nullptr ? writeCsvRecord(rows->values, reading, record, *records, *writer, findings)
                          : writeEditionRecord(settings.loopPlan->output, reading, record, *records, output,
                                               findings);
      if (!done.ok() || outcome == RecordOutcome::kShort) break;
    }
    findings->shortRecordBytes = source.shortRecordBytes();
  }
  HARVEL_RETURN_IF_FAILED(done);
  return rows != nullptr ? writer->finish() : Status();
}

}  // namespace harvel::batch
