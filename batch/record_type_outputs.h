// The outputs of a job whose layout has record types: a file for each type
// written (DIR/BASE.TYPE.csv, or .jsonl), written as harvel-batch writes
// rows of text (text_rows.h), its columns those of the type, carried ones
// first, with --typed each typed column by its type (typed_columns.h), each
// under a temporary name in the output's folder until the job has finished;
// and the rejects, in the job's own output (DIR/BASE.rejects), one a line
// in the order of the data, each after the data's line number and its kind:
//   12: unmatched line: LINE AS READ
//   15: value not of its type: row 3, column entry.AMOUNT: '12X' WHY
// (the row of the type's file, the column as TYPE.COLUMN, the field's
// bytes with those outside 32 to 126 as \xHH).
#ifndef HARVEL_BATCH_RECORD_TYPE_OUTPUTS_H_
#define HARVEL_BATCH_RECORD_TYPE_OUTPUTS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/job.h"
#include "batch/job_file_system.h"
#include "batch/job_track.h"
#include "batch/record_type_rows.h"
#include "batch/text_rows.h"
#include "batch/typed_columns.h"
#include "record_types/record_sorter.h"
#include "textio/files/status.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

// The name of the output of `type` for the job whose rejects go to
// `rejectsName` (DIR/BASE.rejects).
std::string typeOutputName(const std::string& rejectsName, const std::string& type, RowFormat format);

// The kinds of reject, as each line of the rejects names its own.
inline constexpr char kUnmatchedLine[] = "unmatched line";
inline constexpr char kValueNotOfItsType[] = "value not of its type";

class RecordTypeOutputs final : public record_types::RecordSink {
 public:
  RecordTypeOutputs(const RecordTypeRun& run, TextOutput& rejects) : run_(run), rejects_(rejects) {}
  ~RecordTypeOutputs() override;

  // Makes the temporary of each type written, beside `job.output`, and
  // writes its header. A failure sets `osError`.
  Status open(const Job& job, JobTrack& track, FileSystem& files, int* osError);

  // Where the rows' records start in the data, for the rejects of their
  // values; asked while a row is written.
  void takeLinesFrom(const record_types::RecordSorter* sorter) { sorter_ = sorter; }

  Status row(int type, const std::vector<std::string_view>& values) override;
  Status reject(long lineNumber, std::string_view line) override;
  bool takesLines(int type) const override;
  Status lineRow(int type, std::string_view line, record_types::ParentRecord parent) override;

  // Under --typed, the account of the values: one column for each column of
  // each type written, named TYPE.COLUMN (valueNames), for the job's thread
  // to keep (TallyOnThisThread) while the rows are written.
  ValueTally& values() { return values_; }
  const std::vector<std::string>& valueNames() const { return valueNames_; }

  // Writes what is held back and closes every file.
  Status close();
  // Under the track's lock, once the job has finished: each file on the disk
  // (with `sync`), given `mode` and its name. 0 or an error number.
  int commit(JobTrack& track, unsigned mode, bool sync);

 private:
  struct File {
    std::string name;
    std::string temporary;
    int keep = -1;  // a second descriptor, for the mode and fsync
    std::unique_ptr<TextOutput> output;
    std::unique_ptr<RowForm> form;
    TypedColumns typed;
    std::unique_ptr<TextRows> rows;
    std::unique_ptr<RecordTypeRows> lineRows;
  };

  // The values of a row not of their type, handed on as rejects of the
  // row's line.
  void takeValueRejects();
  // Writes the rejects held once they make a piece worth writing.
  Status handOverRejects();

  const RecordTypeRun& run_;
  TextOutput& rejects_;
  std::vector<int> fileOfType_;  // -1 for a type not written
  // By type, its file's rows made from lines; null for a type not written
  // or written long.
  std::vector<RecordTypeRows*> lineRowsOfType_;
  std::vector<File> files_;
  std::string rejectText_;
  const record_types::RecordSorter* sorter_ = nullptr;
  ValueTally values_;
  std::vector<std::string> valueNames_;
  std::vector<std::string_view> longRow_;  // a row of the type written long
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_RECORD_TYPE_OUTPUTS_H_
