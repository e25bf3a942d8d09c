#include "layout/draft.h"

#include <algorithm>
#include <map>
#include <set>

#include "layout/data_lines.h"
#include "layout/record_lengths.h"
#include "layout/separator_use.h"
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

// A label as a column name: without the punctuation that ends it.
std::string nameOfLabel(std::string text) {
  while (!text.empty() && std::string(":.=#-").find(text.back()) != std::string::npos) text.pop_back();
  return text;
}

// The names given so far, and for each name asked for the suffix its next
// copy tries first: the first free suffix of a name only grows, so starting
// from the last one gives the same names as counting from 2 each time,
// without a search as long as the copies so far.
struct TakenNames {
  std::set<std::string> names;
  std::map<std::string, int> nextSuffix;
};

std::string unique(const std::string& name, TakenNames& taken) {
  std::string chosen = name;
  if (taken.names.count(chosen) != 0) {
    int& n = taken.nextSuffix.try_emplace(name, 2).first->second;
    for (chosen = name + "_" + std::to_string(n); taken.names.count(chosen) != 0;) {
      chosen = name + "_" + std::to_string(++n);
    }
    ++n;
  }
  taken.names.insert(chosen);
  return chosen;
}

void buildLayout(Draft& draft) {
  Layout& layout = draft.layout;
  layout = Layout();
  layout.lines = draft.period.lines;
  layout.hasLineColumn = layout.lines > 1;
  TakenNames taken;
  for (int j = 0; j < layout.lines; ++j) {
    const std::vector<Run>& runs = draft.lines[j];
    int field = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].constant) continue;
      ++field;
      std::string name;
      if (r > 0 && runs[r - 1].constant) name = nameOfLabel(runs[r - 1].text);
      if (name.empty()) name = std::string("l").append(std::to_string(j + 1)).append("c").append(std::to_string(field));
      Column column;
      column.name = unique(name, taken);
      column.line = j + 1;
      column.start = runs[r].start;
      column.length = runs[r].length;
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

Outcome readSample(const std::string& dataName, bool loneLineFeedsEndLines, Sample* sample) {
  HARVEL_LAYOUT_RETURN_IF_FAILED(sample->data.open(systemFileSystem(), dataName, loneLineFeedsEndLines));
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
    sample->texts.push_back(line.text);
    sample->lengths.push_back(line.length);
    if (sample->texts.size() >= kSampleLines || bytes >= kSampleBytes) break;
  }
  return checkLooksLikeText(dataName, sample->data.tally());
}

// What the records tell, by the line of the record each of their lines is.
struct RecordLines {
  RecordLines(int lines, char separator) : columns(lines), lengths(lines), separators(separator, lines) {}
  void take(const std::string& text, long length) {
    ++count;
    columns[(count - 1) % static_cast<long>(columns.size())].add(text);
    lengths.add(count, length);
    separators.add(count, text);
  }
  std::vector<LineColumns> columns;
  LengthsSeen lengths;
  SeparatorUse separators;
  long count = 0;  // lines taken
};

// Every line of the data: the sample's, then the rest read on from where
// the sample ended.
Outcome takeEveryLine(Sample& sample, RecordLines& seen) {
  for (std::size_t i = 0; i < sample.texts.size(); ++i) seen.take(sample.texts[i], sample.lengths[i]);
  sample.texts = std::vector<std::string>();
  sample.lengths = std::vector<long>();
  if (sample.whole) return Outcome();
  PhysicalLine line;
  for (;;) {
    bool got = false;
    HARVEL_LAYOUT_RETURN_IF_FAILED(sample.data.next(&line, &got));
    if (!got) return Outcome();
    seen.take(line.text, line.length);
  }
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
                    std::vector<std::string>* notes, bool loneLineFeedsEndLines) {
  *draft = Draft();
  Sample sample;
  HARVEL_LAYOUT_RETURN_IF_FAILED(readSample(dataName, loneLineFeedsEndLines, &sample));
  noteLoneLineFeeds(dataName, sample.data.tally(), notes);
  if (linesGiven > 0) {
    draft->period.lines = linesGiven;
    draft->periodGiven = true;
  } else {
    draft->period = findRecordPeriod(sample.texts);
  }
  const int lines = draft->period.lines;
  draft->fromStream = sample.data.isStream();

  RecordLines seen(lines, separator);
  HARVEL_LAYOUT_RETURN_IF_FAILED(takeEveryLine(sample, seen));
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
  draft->holdsSeparator = seen.separators.columnsHolding(draft->layout);
  return Outcome();
}

std::string describeDraft(const Draft& draft) {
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
    text.append(" ").append(std::to_string(draft.lineLengths[j])).append(" bytes at most");
    const std::vector<Run>& runs = draft.lines[j];
    const bool allConstant = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.constant; });
    if (runs.empty()) text += ", blank in every record";
    else if (allConstant) text += ", the same in every record (no field)";
    text += "\n";
    for (const Run& run : runs) {
      const std::string place = "bytes " + std::to_string(run.start + 1) + " to " + std::to_string(run.start + run.length);
      if (run.constant) {
        if (!allConstant) text += "  constant \"" + run.text + "\" at " + place + "\n";
        continue;
      }
      const Column& column = draft.layout.columns[next++];
      text += "  field " + column.name + " at bytes " + std::to_string(column.start + 1) + " to " +
              std::to_string(column.start + column.length) + "\n";
    }
  }
  return text;
}

}  // namespace harvel::layout
