#include "layout_table/definition_writer.h"

#include <algorithm>

#include "extractor/field_definitions.h"
#include "extractor/separator_code.h"
#include "layout_table/layout_checks.h"
#include "layout_table/statement_words.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_length.h"

namespace harvel::layout {
namespace {

// The run reads a line in pieces of this many bytes.
constexpr long kPiece = static_cast<long>(kMaxTextLength);
// The largest line number a row can name: the run reads it as a 16-bit integer.
constexpr long kMaxLineNumber = 32767;

constexpr int kJoinNext = numberOf(SeparatorCode::kJoined);
constexpr int kLineEnd = numberOf(SeparatorCode::kLineEnd);
constexpr int kLastLineEnd = numberOf(SeparatorCode::kLastLine);
constexpr int kNothing = numberOf(SeparatorCode::kNothing);

std::string bytes(long first, long last) {
  return "bytes " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
}

// The layout's line a column comes from, when it has one, for messages.
std::string placeOf(const Column& column) { return column.sourceLine > 0 ? atLine(column.sourceLine) : ""; }

std::string lineOf(const Layout& layout, const Column& column) {
  return layout.lines > 1 ? " of line " + std::to_string(column.line) : "";
}

Outcome checkColumnsFit(const Layout& layout, const std::vector<long>& lineLengths) {
  for (const Column& column : layout.columns) {
    const long length = lineLengths[column.line - 1];
    if (column.start + column.length > length) {
      return Outcome::failure(placeOf(column) + "column " + column.name + " (" + bytes(column.start, column.start + column.length - 1) +
                              lineOf(layout, column) + ") ends past the record length of " +
                              std::to_string(length) + (layout.lines > 1 ? " of that line" : ""));
    }
  }
  return Outcome();
}

Outcome quoteFlags(const Layout& layout, const DefinitionSettings& settings, std::vector<int>* flags) {
  flags->assign(layout.columns.size(), settings.quote == QuoteChoice::kAll ? 1 : 0);
  if (settings.quote == QuoteChoice::kAuto) {
    for (std::size_t i = 0; i < flags->size() && i < settings.autoQuoted.size(); ++i) {
      (*flags)[i] = settings.autoQuoted[i] ? 1 : 0;
    }
  }
  if (settings.quote != QuoteChoice::kNamed) return Outcome();
  for (const std::string& name : settings.quoted) {
    bool found = false;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      if (layout.columns[i].name == name) {
        (*flags)[i] = 1;
        found = true;
      }
    }
    if (!found) return Outcome::failure("--quote names the column " + name + ", which the layout does not have");
  }
  return Outcome();
}

}  // namespace

char separatorCharOf(int sepCode) {
  const std::string_view text = separatorFor(Edition::kFlagQuoted, static_cast<float>(sepCode));
  return text.size() == 1 ? text.front() : 0;
}

int readsOfLine(long length) { return static_cast<int>(linesReadOf(static_cast<std::uint64_t>(length))); }

std::vector<long> lengthsReachedByColumns(const Layout& layout) {
  std::vector<long> lengths(layout.lines, 0);
  for (const Column& column : layout.columns) {
    lengths[column.line - 1] = std::max(lengths[column.line - 1], column.start + column.length);
  }
  return lengths;
}

Outcome buildDefinition(const Layout& layout, const std::vector<long>& lineLengths, bool lengthsKnown,
                        const DefinitionSettings& settings, Definition* definition,
                        std::vector<std::string>* notes) {
  *definition = Definition();
  definition->dataExt = settings.dataExt;
  definition->outputExt = settings.outputExt;
  if (!settings.recordsByLength) HARVEL_LAYOUT_RETURN_IF_FAILED(checkReadAsLines(layout));
  if (lengthsKnown) HARVEL_LAYOUT_RETURN_IF_FAILED(checkColumnsFit(layout, lineLengths));
  HARVEL_LAYOUT_RETURN_IF_FAILED(checkNoOverlap(layout));
  std::vector<int> flags;
  HARVEL_LAYOUT_RETURN_IF_FAILED(quoteFlags(layout, settings, &flags));

  // The first line the run reads for each physical line of the record.
  std::vector<long> firstRead(layout.lines + 1, 1);
  for (int j = 1; j <= layout.lines; ++j) firstRead[j] = firstRead[j - 1] + readsOfLine(lineLengths[j - 1]);
  const long linesPerRecord = firstRead[layout.lines] - 1;
  // The row that ends the record names its last line, a number the run
  // takes as a 16-bit integer: a record of more lines could not be read.
  if (linesPerRecord > kMaxLineNumber) {
    return Outcome::failure("the record is " + std::to_string(linesPerRecord) + " lines of " +
                            std::to_string(kPiece) + " bytes as the run reads it, more than the " +
                            std::to_string(kMaxLineNumber) + " a definition file can count");
  }

  std::vector<DefinitionRow>& rows = definition->rows;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const Column& column = layout.columns[i];
    const long end = column.start + column.length;
    const bool crosses = column.start / kPiece != (end - 1) / kPiece;
    int flag = flags[i];
    if (crosses && flag == 1) {
      notes->push_back("column " + column.name + " crosses the end of a 255-byte piece of its line: its parts "
                       "are joined into one value, which the AutoQuoted edition quotes whole but the FlagQuoted "
                       "edition cannot put in one pair of quotes, so its rows are not flagged for quotes");
      flag = 0;
    }
    for (long at = column.start; at < end;) {
      const long piece = at / kPiece;
      const long pieceEnd = std::min(end, (piece + 1) * kPiece);
      const long lineNo = firstRead[column.line - 1] + piece;
      if (lineNo > kMaxRecordLines) {
        return Outcome::failure(placeOf(column) + "column " + column.name + " is read on line " + std::to_string(lineNo) +
                                " of the record, beyond the " + std::to_string(kMaxRecordLines) +
                                " lines a record keeps");
      }
      DefinitionRow row;
      row.lineNo = static_cast<int>(lineNo);
      row.startCol = static_cast<int>(at % kPiece) + 1;
      row.width = static_cast<int>(pieceEnd - at);
      row.sepCode = pieceEnd < end ? kJoinNext : settings.sepCode;
      row.quoteFlag = flag;
      rows.push_back(row);
      at = pieceEnd;
    }
  }
  // The record's output ends on its last line, so the run reads exactly the
  // record's lines: the last value carries the line end when a value is read
  // from the last line; otherwise a row of code 4 on that line does.
  const bool lastLineHasValue = std::any_of(rows.begin(), rows.end(), [&](const DefinitionRow& row) {
    return row.lineNo == linesPerRecord;
  });
  if (lastLineHasValue) {
    rows.back().sepCode = kLineEnd;
  } else {
    rows.back().sepCode = kNothing;
    DefinitionRow end;
    end.lineNo = static_cast<int>(linesPerRecord);
    end.startCol = 1;
    end.sepCode = kLastLineEnd;
    rows.push_back(end);
  }
  if (rows.size() > static_cast<std::size_t>(kMaxFields)) {
    return Outcome::failure("the layout needs " + std::to_string(rows.size()) + " rows, more than the " +
                            std::to_string(kMaxFields) + " a definition file can hold");
  }
  definition->linesPerRecord = static_cast<int>(linesPerRecord);
  return Outcome();
}

std::string formatDefinition(const Definition& definition) {
  std::string text = std::to_string(definition.rows.size()) + "," + definition.dataExt + "," +
                     definition.outputExt + "\r\n";
  for (const DefinitionRow& row : definition.rows) {
    text += std::to_string(row.lineNo) + "," + std::to_string(row.startCol) + "," + std::to_string(row.width) +
            ",0," + std::to_string(row.sepCode) + ",0," + std::to_string(row.quoteFlag) + "\r\n";
  }
  return text;
}

Outcome checkExtension(const std::string& what, const std::string& extension) {
  if (extension.empty() || extension.front() != '.') {
    return Outcome::failure(what + " \"" + extension + "\" must start with \".\"");
  }
  if (extension.find_first_of(",\"\r\n") != std::string::npos || extension.back() == ' ') {
    return Outcome::failure(what + " \"" + extension +
                            "\" cannot hold a comma, a double quote, a line end or a trailing blank");
  }
  if (extension.size() > kMaxTextLength) {
    return Outcome::failure(what + " is longer than " + std::to_string(kPiece) + " bytes");
  }
  return Outcome();
}

}  // namespace harvel::layout
