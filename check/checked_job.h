// CheckedJob: everything the checker has learned about one job, gathered
// before anything is printed, and the parts of the report drawn from it.
#ifndef HARVEL_CHECK_CHECKED_JOB_H_
#define HARVEL_CHECK_CHECKED_JOB_H_

#include <memory>
#include <string>

#include "check/check_job.h"
#include "check/data_scan.h"
#include "check/definition_trace.h"
#include "check/record_pass.h"
#include "check/report.h"
#include "extractor/field_definitions.h"
#include "extractor/field_output.h"

namespace harvel::checker {

struct CheckedJob {
  CheckOptions options;
  std::string definitionFile, dataFile, outputFile;
  bool outputChecked = true;  // false when checking files named by path

  // Definitions, as loaded by the run's own loading, and the trace of the
  // same reading.
  bool definitionsLoaded = false;
  std::unique_ptr<FieldDefinitions> definitions = std::make_unique<FieldDefinitions>();
  OutputPlan plan;
  DefinitionTrace trace;

  bool dataOpened = false;
  bool scanned = false;
  DataScan scan;  // of the data as read: with loneLineFeedsEndLines, a lone LF is a CR LF here
  std::uint64_t loneLineFeeds = 0;  // read as line ends, with loneLineFeedsEndLines
  bool counted = false;
  RecordCensus census;
};

// "JOB.fld line 4"
std::string lineOfFile(const std::string& file, int line);
// "JOB.fld line 4, field 3": where a field's row is.
std::string fieldPlace(const CheckedJob& job, int field);
// The standard failure report of a failure as a sentence quotes it, without
// the blank that ends the printed report: "Error 5  at pgm-ctr: 124".
std::string failureReportWords(const Status& failure);

void reportDefinitions(const CheckedJob& job, Report& report);
void reportData(const CheckedJob& job, Report& report);
void reportPreview(const CheckedJob& job, Report& report);

}  // namespace harvel::checker

#endif  // HARVEL_CHECK_CHECKED_JOB_H_
