/*
 * Tries a layout on real data and describes the outcome in words. reportLayout sends the data
 * through a RecordSorter once, with Collector as the sink that keeps a few samples, and only then
 * builds the text from the sorter's counts and those samples. The findings flag is raised by a
 * type that took nothing, a line that two types could take, a record cut off at the end, or a
 * rejected line.
 */
#include "record_types/layout_report.h"

#include <vector>

#include "record_types/data_lines.h"
#include "record_types/record_sorter.h"

namespace harvel::record_types {
namespace {

constexpr std::size_t kRejectsShown = 5;

// The first rows of each type and the first rejects, as they come.
class Collector final : public RecordSink {
 public:
  Collector(const FileLayout& layout, int previewRows) : rows_(layout.types.size()), previewRows_(previewRows) {}

  Status row(int type, const std::vector<std::string_view>& values) override {
    // The values are copied into strings because the samples are read after sorting has ended,
    // when the views may no longer hold. Rows past the limit are dropped but still succeed, so the
    // sort runs on.
    if (rows_[type].size() < static_cast<std::size_t>(previewRows_)) rows_[type].emplace_back(values.begin(), values.end());
    return Status();
  }
  Status reject(long lineNumber, std::string_view line) override {
    if (rejects_.size() < kRejectsShown) rejects_.push_back(std::to_string(lineNumber) + ":" + std::string(line));
    return Status();
  }

  std::vector<std::vector<std::vector<std::string>>> rows_;
  std::vector<std::string> rejects_;

 private:
  int previewRows_;
};

std::string plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "name=[value] ...": the blanks a value holds shown by its brackets.
std::string previewRow(const RecordType& type, const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) text += (i > 0 ? " " : "") + type.columns[i].name + "=[" + values[i] + "]";
  return text;
}

}  // namespace

Status reportLayout(const FileLayout& layout, TextInput& data, int previewRows, LayoutReport* report) {
  Collector collector(layout, previewRows);
  RecordSorter sorter(layout, collector, true);
  // A failure here returns before the report is touched, so the caller's earlier text and findings
  // stay as they were.
  HARVEL_RETURN_IF_FAILED(sortLines(data, sorter));
  const SortCounts& counts = sorter.counts();
  std::string& text = report->text;
  text.clear();
  report->findings = false;
  text += "Record types:\n";
  for (std::size_t i = 0; i < layout.types.size(); ++i) {
    const RecordType& type = layout.types[i];
    const bool continuation = type.continuesIndex >= 0;
    text += "  " + type.name + ": ";
    if (counts.records[i] == 0) {
      text += "never seen";
      report->findings = true;
    } else {
      // A continuation is counted in lines and names the type it continues, as in "3 lines
      // continue entry"; other types give "2 records of 3 lines".
      text += continuation ? plural(counts.records[i], "line continues", "lines continue") + " " + type.continues
                           : plural(counts.records[i], "record", "records");
      if (!continuation && type.lines > 1) text += " of " + std::to_string(type.lines) + " lines";
    }
    text += "\n";
  }
  // A rule that skipped nothing is listed with 0 lines and is not a finding, unlike a type never
  // seen.
  for (std::size_t i = 0; i < layout.skips.size(); ++i) {
    text += "Skipped by " + layout.skips[i].name + ": " + plural(counts.skipped[i], "line", "lines") + "\n";
  }
  for (const SortCounts::Overlap& overlap : counts.overlaps) {
    report->findings = true;
    text += "Taken by two types: " + plural(overlap.lines, "line", "lines") + " (the first on line " +
            std::to_string(overlap.firstLine) + ") pass the tests of " + layout.types[overlap.chosen].name +
            " and of " + layout.types[overlap.other].name + "; " + layout.types[overlap.chosen].name +
            " takes them, being tried first\n";
  }
  if (counts.cutShort > 0) {
    report->findings = true;
    text += "The data ends inside a record of several lines\n";
  }
  if (counts.rejected > 0) {
    report->findings = true;
    // The count covers all rejects while the list stops at kRejectsShown: 12 rejected lines give
    // "12 lines" and five samples.
    text += "No type takes " + plural(counts.rejected, "line", "lines") + " (written to BASE.rejects by harvel-batch):\n";
    for (const std::string& reject : collector.rejects_) text += "  " + reject + "\n";
  } else {
    text += "Every line is taken by a type or a rule\n";
  }
  if (previewRows > 0) {
    text += "Preview:\n";
    for (std::size_t i = 0; i < layout.types.size(); ++i) {
      for (const std::vector<std::string>& row : collector.rows_[i]) {
        text += "  " + layout.types[i].name + ": " + previewRow(layout.types[i], row) + "\n";
      }
    }
  }
  return Status();
}

}  // namespace harvel::record_types
