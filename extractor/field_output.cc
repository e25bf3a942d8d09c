#include "extractor/field_output.h"

#include "textio/failure_codes.h"
#include "textio/number_text.h"
#include "textio/text_file.h"

namespace harvel {
namespace {

constexpr std::string_view kQuote = "\"";
constexpr std::string_view kLineEnd = "\r\n";

// What follows a field, by separator code. Codes are compared exactly as
// stored: a fraction, 5 and every code not listed write nothing.
std::string_view separatorFor(Edition edition, float sepCode) {
  if (sepCode == 0.0f) return edition == Edition::kAutoQuoted ? "," : " ";
  if (sepCode == 1.0f || sepCode == 4.0f) return kLineEnd;
  if (sepCode == 3.0f) return ",";
  if (sepCode == 6.0f) return ".";
  if (sepCode == 7.0f) return "/";
  if (sepCode == 8.0f) return ":";
  return "";
}

}  // namespace

OutputPlan planOutput(Edition edition, const FieldDefinitions& definitions) {
  OutputPlan plan;
  plan.fields.reserve(definitions.fieldCount);
  for (int i = 1; i <= definitions.fieldCount; ++i) {
    const FieldRow& row = definitions.table.row[i];
    const FieldRow& before = definitions.table.row[i - 1];
    FieldStep step;
    // Converted in this order; the first that does not fit is the failure.
    step.conversion = roundFloatToInt16(row.startCol, &step.startCol).at(Place::kFieldStartCol);
    if (step.conversion.ok()) {
      step.conversion = roundFloatToInt16(row.lineNo, &step.lineNo).at(Place::kFieldLineNo);
    }
    if (step.conversion.ok()) {
      step.conversion = roundFloatToInt16(row.width, &step.width).at(Place::kFieldWidth);
    }
    step.written = row.sepCode != 4.0f && step.lineNo > 0;
    if (step.startCol < 1 || step.width < 0) {
      step.range = Status::failure(code::kArgumentOutOfRange).at(Place::kFieldText);
    }
    if (edition == Edition::kAutoQuoted) {
      // Code 2 joins a field with the next inside one pair of quotes.
      step.openingQuote = before.sepCode != 2.0f;
      step.closingQuote = row.sepCode != 2.0f;
    } else {
      step.openingQuote = step.closingQuote = row.quoteFlag == 1.0f;
    }
    step.separator = separatorFor(edition, row.sepCode);
    plan.fields.push_back(step);
  }
  return plan;
}

std::string_view fieldText(const RecordBuffer& buffer, std::int16_t lineNo,
                           std::int16_t startCol, std::int16_t width) {
  if (lineNo < 1 || lineNo > kMaxRecordLines) return {};
  const std::string& line = buffer.line[lineNo];
  const std::size_t start = static_cast<std::size_t>(startCol) - 1;
  if (start >= line.size()) return {};
  return std::string_view(line).substr(start, static_cast<std::size_t>(width));
}

Status writeRecord(const OutputPlan& plan, const RecordBuffer& buffer) {
  for (const FieldStep& step : plan.fields) {
    HARVEL_RETURN_IF_FAILED(step.conversion);
    if (step.written) {
      if (step.openingQuote) {
        HARVEL_RETURN_IF_FAILED(writeText(kOutputFileNumber, kQuote).at(Place::kFieldText));
      }
      HARVEL_RETURN_IF_FAILED(step.range);
      HARVEL_RETURN_IF_FAILED(
          writeText(kOutputFileNumber, fieldText(buffer, step.lineNo, step.startCol, step.width))
              .at(Place::kFieldText));
      if (step.closingQuote) {
        HARVEL_RETURN_IF_FAILED(writeText(kOutputFileNumber, kQuote).at(Place::kFieldText));
      }
    }
    HARVEL_RETURN_IF_FAILED(writeText(kOutputFileNumber, step.separator).at(Place::kFieldSeparator));
  }
  return Status();
}

}  // namespace harvel
