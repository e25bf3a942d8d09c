#include "batch/character_records.h"

#include <memory>

#include "batch/csv_output.h"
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

void decode(const CharacterReading& reading, std::string_view bytes, long recordNumber, int lineNumber,
            encoding::CharacterLine* line, CharacterFindings* findings) {
  encoding::UnknownCharacters unknown;
  if (reading.table != nullptr) {
    encoding::decodeBytes(*reading.table, bytes, line, &unknown);
  } else {
    encoding::decodeUtf8(bytes, line, &unknown);
  }
  if (unknown.count == 0) return;
  findings->unknown += unknown.count;
  for (int i = 0; i < unknown.count && i < encoding::UnknownCharacters::kShown; ++i) {
    if (findings->firstUnknownAt.size() == kShownPlaces) break;
    findings->firstUnknownAt.push_back("record " + std::to_string(recordNumber) + " line " +
                                       std::to_string(lineNumber) + " column " +
                                       std::to_string(unknown.firstAt[i] + 1));
  }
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

// The text `source` cuts from the record, converted for the output when it
// goes out in another set (into `slot` of the converted texts); false when
// a character cannot be written there.
bool cutText(const CharacterReading& reading, const FieldSource& source, CharacterRecord& record,
             std::size_t slot, long recordNumber, CharacterFindings* findings, std::string_view* text) {
  *text = record.line[source.textLine].piece(source.textStart, source.textWidth);
  if (reading.output == nullptr || text->empty()) return true;
  std::string& converted = record.converted[slot];
  converted.clear();
  std::size_t failedAt = 0;
  std::string refusal;
  if (!reading.output->append(*text, &converted, &failedAt, &refusal)) {
    findings->refusal = "record " + std::to_string(recordNumber) + " line " + std::to_string(source.textLine) +
                        " column " + std::to_string(source.textStart + failedAt + 1) + ": " + refusal;
    return false;
  }
  *text = converted;
  return true;
}

Status refused() { return Status::failure(code::kArgumentOutOfRange).at(place::kRecordWrite); }

// The edition's output of one record, as writeRecord writes it.
Status writeEditionRecord(const OutputPlan& plan, const CharacterReading& reading, CharacterRecord& record,
                          long recordNumber, TextOutput& output, CharacterFindings* findings) {
  std::string& out = record.out;
  out.clear();
  for (std::size_t i = 0; i < plan.wholeFields; ++i) {
    const FieldStep& step = plan.fields[i];
    if (step.openingQuote) out += '"';
    std::string_view text;
    if (!cutText(reading, step.source, record, 0, recordNumber, findings, &text)) {
      HARVEL_RETURN_IF_FAILED(output.write(out).at(place::kRecordWrite));
      return refused();
    }
    out += text;
    out.append(step.after, step.afterLength);
  }
  if (plan.wholeFields == plan.fields.size()) return output.write(out).at(place::kRecordWrite);
  // The failing field: its opening quote, if any, is written before its
  // failure is raised.
  const FieldStep& failing = plan.fields[plan.wholeFields];
  if (failing.openingQuote) out += '"';
  HARVEL_RETURN_IF_FAILED(output.write(out).at(place::kRecordWrite));
  return failing.source.failure;
}

Status writeCsvRecord(const CsvPlan& plan, const CharacterReading& reading, CharacterRecord& record,
                      long recordNumber, CsvWriter& writer, CharacterFindings* findings) {
  record.texts.resize(plan.steps.size());
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const FieldSource& source = plan.steps[i].source;
    // A failing field ends the record before its text is wanted.
    if (!source.failure.ok()) break;
    if (!cutText(reading, source, record, i, recordNumber, findings, &record.texts[i])) {
      return refused();
    }
  }
  return writer.writeRecordTexts(record.texts);
}

}  // namespace

Status writeRecordsByCharacters(const BatchSettings& settings, const CharacterReading& reading, TextInput& data,
                                TextOutput& output, CharacterRecord& record, long* records,
                                CharacterFindings* findings) {
  *records = 0;
  const FieldDefinitions& definitions = *settings.definitions;
  for (encoding::CharacterLine& line : record.line) line.characters = 0;
  const RowOutput* rows = settings.rows;
  record.converted.resize(rows != nullptr ? rows->values.steps.size() : 1);
  std::unique_ptr<CsvWriter> writer;
  if (rows != nullptr) {
    writer = std::make_unique<CsvWriter>(output, rows->values, rows->trim, *rows->form);
    HARVEL_RETURN_IF_FAILED(writer->writeHeader(rows->names, rows->header));
  }
  Status done;
  if (definitions.linesPerRecord > 0) {
    LineSource source(data, reading, &record.scratch);
    for (;;) {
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
