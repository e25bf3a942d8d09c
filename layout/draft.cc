#include "layout/draft.h"

#include <algorithm>
#include <utility>

#include "layout/data_lines.h"
#include "layout/draft_names.h"
#include "layout/record_lengths.h"
#include "textio/files/file_system.h"
#include "textio/files/words.h"

namespace harvel::layout {
namespace {

// The sample the record's period is found from: enough records of any
// report, little time on a big file.
constexpr std::size_t kSampleLines = 20000;
constexpr std::size_t kSampleBytes = 8 << 20;
// Lines this alike from one to the next are records of one line, not lines
// whose period was missed.
constexpr double kAlikeAsOneLine = 0.9;

void buildLayout(Draft& draft) {
  Layout& layout = draft.layout;
  layout = Layout();
  layout.lines = draft.period.lines;
  layout.hasLineColumn = layout.lines > 1;
  TakenNames taken;
  for (int j = 0; j < layout.lines; ++j) {
    const std::vector<Run>& runs = draft.lines[j];
    const std::vector<std::string> names = fieldNames(runs, j + 1, taken);
    std::size_t field = 0;
    for (const Run& run : runs) {
      if (run.constant) continue;
      Column column;
      column.name = names[field++];
      column.line = j + 1;
      column.start = run.start;
      column.length = run.length;
      layout.columns.push_back(std::move(column));
    }
  }
}

// The first lines of the data, up to kSampleLines or kSampleBytes, with the
// data left open after them: the rest is read on from there, so the data is
// read once, also when it is a stream that gives its bytes only once.
// `whole` when the sample is all of it.
struct Sample {
  DataLines data;
  std::vector<std::string> texts;
  std::vector<long> lengths;
  bool whole = false;
};

Outcome readSample(const std::string& dataName, bool loneLineFeedsEndLines, const encoding::DataEncoding& reading,
                   checker::DataScanner* scanner, Sample* sample) {
  HARVEL_LAYOUT_RETURN_IF_FAILED(
      sample->data.open(systemFileSystem(), dataName, loneLineFeedsEndLines, reading, scanner));
  PhysicalLine line;
  std::size_t bytes = 0;
  for (;;) {
    bool got = false;
    HARVEL_LAYOUT_RETURN_IF_FAILED(sample->data.next(&line, &got));
    if (!got) {
      sample->whole = true;
      break;
    }
    bytes += line.text.size();
    sample->texts.emplace_back(line.text);
    sample->lengths.push_back(line.length);
    if (sample->texts.size() >= kSampleLines || bytes >= kSampleBytes) break;
  }
  return checkLooksLikeText(dataName, sample->data.tally());
}

// What the records tell, by the line of the record each of their lines is.
// The columns, the separators and the quotes are found in one pass over
// the line's bytes.
struct RecordLines {
  RecordLines(int lines, char separator, checker::RecordTally* tally)
      : columns(lines), lengths(lines), separator(separator), tally(tally) {}
  void take(std::string_view text, long length, bool roomAfter) {
    ++count;
    const bool quoted = columns[static_cast<std::size_t>(place)].add(text, separator, roomAfter);
    lengths.add(count, length, place);
    if (tally != nullptr) tally->addLine(text, quoted);
    if (++place == static_cast<int>(columns.size())) place = 0;
  }
  // The layout's columns that hold the separator in some record.
  std::vector<bool> columnsHolding(const Layout& layout) const {
    std::vector<bool> holding;
    for (const Column& column : layout.columns) {
      holding.push_back(columns[static_cast<std::size_t>(column.line - 1)].holdsSeparator(column.start, column.length));
    }
    return holding;
  }
  std::vector<LineColumns> columns;
  LengthsSeen lengths;
  char separator;               // 0 for none
  checker::RecordTally* tally;  // null when none is kept
  long count = 0;  // lines taken
  int place = 0;   // of the next line in its record, from 0
};

// Every line of the data, with its number: the sample's, then the rest read
// on from where the sample ended. `take` learns whether the 32 bytes after
// the text may be read (PhysicalLine::roomAfter).
template <typename Take>
Outcome takeEveryLine(Sample& sample, Take take) {
  long number = 0;
  for (std::size_t i = 0; i < sample.texts.size(); ++i) {
    HARVEL_LAYOUT_RETURN_IF_FAILED(take(++number, sample.texts[i], sample.lengths[i], false));
  }
  sample.texts = std::vector<std::string>();
  sample.lengths = std::vector<long>();
  if (sample.whole) return Outcome();
  PhysicalLine line;
  Outcome failed;
  auto takePlain = [&](const PhysicalLine& plain) {
    Outcome taken = take(++number, plain.text, plain.length, true);
    if (taken.ok()) return true;
    failed = std::move(taken);
    return false;
  };
  for (;;) {
    if (!sample.data.takePlainLines(&line, takePlain)) return failed;
    bool got = false;
    HARVEL_LAYOUT_RETURN_IF_FAILED(sample.data.next(&line, &got));
    if (!got) return Outcome();
    HARVEL_LAYOUT_RETURN_IF_FAILED(take(++number, line.text, line.length, line.roomAfter));
  }
}

// The draft of lines of record types: each code's columns over the whole
// data, and the layout file of them.
Outcome draftTypes(const std::string& dataName, Sample& sample, Draft* draft) {
  TypedLines typed(draft->types.codeLength);
  HARVEL_LAYOUT_RETURN_IF_FAILED(takeEveryLine(sample, [&](long number, std::string_view text, long, bool) {
    ++draft->records;
    return typed.take(dataName, number, text);
  }));
  draft->typeLines = typed.types();
  draft->blankLines = typed.blankLines();
  for (const TypeLines& type : draft->typeLines) draft->typeRuns.push_back(runsAfterCode(type, typed.codeLength()));
  return typesLayout(typed, draft->typeRuns, &draft->typesLayout);
}

// A boundary between columns is a position blank in every record with text
// on both sides of it, or a label beside a value. Packed data has none: its
// lines are one run of text each, which the data alone cannot cut.
bool anyColumnBoundary(const std::vector<std::vector<Run>>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::vector<Run>& runs) { return runs.size() > 1; });
}

// A table whose first start is 1 reads back as counting from 1; the first
// column takes in the byte before it, blank in every record.
void widenFirstColumn(Draft& draft, std::vector<std::string>* notes) {
  Column& first = draft.layout.columns.front();
  if (first.start != 1) return;
  first.start = 0;
  first.length += 1;
  notes->push_back("column " + first.name + " takes in the blank first byte of its line, so that the layout " +
                   "table reads back the same");
}

}  // namespace

Outcome draftLayout(const std::string& dataName, int linesGiven, char separator, Draft* draft,
                    std::vector<std::string>* notes, bool loneLineFeedsEndLines,
                    const encoding::DataEncoding& reading, bool forCheck) {
  *draft = Draft();
  Sample sample;
  // The census of the bytes for the check is taken from the draft's own
  // reads, so the data is read once.
  std::unique_ptr<checker::DataScanner> scanner;
  if (forCheck) scanner = std::make_unique<checker::DataScanner>(draft->readForCheck.scan);
  HARVEL_LAYOUT_RETURN_IF_FAILED(readSample(dataName, loneLineFeedsEndLines, reading, scanner.get(), &sample));
  noteLoneLineFeeds(dataName, sample.data.tally(), notes, true);
  draft->fromStream = sample.data.isStream();
  draft->byCharacters = sample.data.tally().byCharacters;
  if (linesGiven > 0) {
    draft->period.lines = linesGiven;
    draft->periodGiven = true;
  } else {
    draft->period = findRecordPeriod(sample.texts);
    // Lines that start with a code of their type in no fixed order are no
    // record of a fixed number of lines; records of several lines whose
    // places each start with a code of their own are.
    const TypeFinding types = findRecordTypes(sample.texts);
    if (types.codeLength > 0 &&
        (!draft->period.standsOut || !codesKeepTheirPlaces(sample.texts, types.codeLength, draft->period.lines))) {
      draft->types = types;
      return draftTypes(dataName, sample, draft);
    }
  }
  const int lines = draft->period.lines;

  // The check reads by bytes as the run does: lines read by characters
  // are not its lines.
  if (forCheck && !sample.data.tally().byCharacters) draft->tally = std::make_unique<checker::RecordTally>(lines);
  RecordLines seen(lines, separator, draft->tally.get());
  HARVEL_LAYOUT_RETURN_IF_FAILED(takeEveryLine(sample, [&](long, std::string_view text, long length, bool roomAfter) {
    seen.take(text, length, roomAfter);
    return Outcome();
  }));
  // A stream is not checked: its end is not looked for again (which would
  // open it anew and wait for a writer).
  if (forCheck && !draft->fromStream) {
    checker::DataReadElsewhere& read = draft->readForCheck;
    read.scanned = sample.data.finishScan().ok();
    read.loneLineFeeds = sample.data.tally().loneLineFeeds;
    read.linesAsRead = sample.data.tally().linesAsRead;
    read.tally = draft->tally.get();
  }
  draft->records = (seen.count + lines - 1) / lines;
  HARVEL_LAYOUT_RETURN_IF_FAILED(seen.lengths.settle(dataName, &draft->lineLengths, notes));
  if (draft->records < 2) {
    notes->push_back("the data holds a single record, so no text can be told constant: every run of text is a field");
  }

  for (const LineColumns& line : seen.columns) draft->lines.push_back(line.runs());
  buildLayout(*draft);
  if (draft->layout.columns.empty()) {
    return Outcome::failure("the data file " + dataName +
                            " gives nothing to go on: every line holds the same text in every record");
  }
  if (!anyColumnBoundary(draft->lines)) {
    return Outcome::failure(
        "no column boundary found in the data file " + dataName + ": no byte is blank in every record " +
        "between two values, so its fields (packed end to end) cannot be told apart from the data alone; " +
        "give its layout instead, as harvel-fld LAYOUT --data " + dataName +
        ", where LAYOUT is a layout table, a list of widths, SAS INPUT, SPSS DATA LIST or Stata infix " +
        "statements, or a DDI codebook");
  }
  widenFirstColumn(*draft, notes);
  draft->holdsSeparator = seen.columnsHolding(draft->layout);
  return Outcome();
}

namespace {

int percent(double share) { return static_cast<int>(share * 100 + 0.5); }

// What a position counts: a byte, or a character of UTF-8 read by characters.
std::string units(const Draft& draft) { return draft.byCharacters ? "characters" : "bytes"; }

// "bytes 10 to 17"
std::string placeOf(const Draft& draft, long start, long length) {
  return units(draft) + " " + std::to_string(start + 1) + " to " + std::to_string(start + length);
}

std::string describeRuns(const Draft& draft, const std::vector<Run>& runs, const std::vector<std::string>& names) {
  std::string text;
  std::size_t next = 0;
  for (const Run& run : runs) {
    const std::string place = placeOf(draft, run.start, run.length);
    text += run.constant ? "  constant \"" + run.text + "\" at " + place + "\n"
                         : "  field " + names[next++] + " at " + place + "\n";
  }
  return text;
}

std::string describeTypes(const Draft& draft) {
  const std::size_t k = draft.types.codeLength;
  const std::string bytes = k == 1 ? (draft.byCharacters ? "character 1" : "byte 1") : placeOf(draft, 0, static_cast<long>(k));
  const long types = static_cast<long>(draft.typeLines.size());
  std::string text = "The lines are of " + plural(types, "record type", "record types") +
                     ", told apart by the code in " + bytes + " (a line is " + std::to_string(percent(draft.types.alikeWithin)) +
                     "% alike to the last line of its code, against " +
                     std::to_string(percent(draft.types.alikeBetween)) +
                     "% to the last line of another); they follow one another in no fixed order, so no record of " +
                     "a fixed number of lines fits them.\n";
  text += plural(draft.records, "line", "lines") + " read.\n";
  for (std::size_t t = 0; t < draft.typeLines.size(); ++t) {
    const TypeLines& type = draft.typeLines[t];
    const auto kept = std::find_if(draft.typesLayout.types.begin(), draft.typesLayout.types.end(),
                                   [&](const record_types::RecordType& r) {
                                     return r.tests.size() == 1 && r.tests[0].values == std::vector{type.code};
                                   });
    text += "Code \"" + type.code + "\": " + plural(type.lines, "line", "lines") + ", " +
            std::to_string(type.longest) + " " + units(draft) + " at most";
    if (kept == draft.typesLayout.types.end()) {
      text += ", nothing but the code and labels (lines to skip)\n";
      continue;
    }
    text += ", the type " + kept->name + "\n";
    std::vector<std::string> names;
    for (const record_types::FieldAttributes& field : kept->fields) names.push_back(field.name);
    text += describeRuns(draft, draft.typeRuns[t], names);
  }
  if (draft.blankLines > 0) text += plural(draft.blankLines, "blank line", "blank lines") + " (lines to skip).\n";
  return text;
}

}  // namespace

std::string describeDraft(const Draft& draft) {
  if (draft.typed()) return describeTypes(draft);
  std::string text;
  const int lines = draft.period.lines;
  if (draft.periodGiven) {
    text += "The record has " + plural(lines, "line", "lines") + " (as given).\n";
  } else if (draft.period.standsOut) {
    text += "The record has " + std::to_string(lines) + " lines: the lines' shapes repeat every " +
            std::to_string(lines) + " lines (" + std::to_string(static_cast<int>(draft.period.alike * 100 + 0.5)) +
            "% alike, against " + std::to_string(static_cast<int>(draft.period.alikeAsOne * 100 + 0.5)) +
            "% for one line a record).\n";
  } else if (draft.period.alikeAsOne >= kAlikeAsOneLine) {
    text += "The record has 1 line: each line is shaped like the one before it (" +
            std::to_string(static_cast<int>(draft.period.alikeAsOne * 100 + 0.5)) + "% alike).\n";
  } else {
    text += "No period stands out in the lines' shapes, so the record is taken as one line (" +
            std::to_string(static_cast<int>(draft.period.alikeAsOne * 100 + 0.5)) +
            "% alike); give --lines N when a record has N lines.\n";
  }
  text += plural(draft.records, "record", "records") + " read.\n";
  std::size_t next = 0;
  for (int j = 0; j < lines; ++j) {
    text += lines > 1 ? "Line " + std::to_string(j + 1) + ":" : "The line:";
    text.append(" ").append(std::to_string(draft.lineLengths[j])).append(" ").append(units(draft)).append(" at most");
    const std::vector<Run>& runs = draft.lines[j];
    const bool allConstant = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.constant; });
    if (runs.empty()) text += ", blank in every record";
    else if (allConstant) text += ", the same in every record (no field)";
    text += "\n";
    for (const Run& run : runs) {
      const std::string place = placeOf(draft, run.start, run.length);
      if (run.constant) {
        if (!allConstant) text += "  constant \"" + run.text + "\" at " + place + "\n";
        continue;
      }
      const Column& column = draft.layout.columns[next++];
      text += "  field " + column.name + " at " + placeOf(draft, column.start, column.length) + "\n";
    }
  }
  return text;
}

}  // namespace harvel::layout
