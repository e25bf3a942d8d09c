// The outputs of a job whose layout has record types: a file for each type
// written (DIR/BASE.TYPE.csv, or .jsonl), written as harvel-batch writes
// rows of text (text_rows.h), its columns those of the type, carried ones
// first, each under a temporary name in the output's folder until the
// job has finished; and the lines no type took, each after its line number
// and a colon, in the job's own output (DIR/BASE.rejects).
#ifndef HARVEL_BATCH_RECORD_TYPE_OUTPUTS_H_
#define HARVEL_BATCH_RECORD_TYPE_OUTPUTS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/job.h"
#include "batch/job_file_system.h"
#include "batch/job_track.h"
#include "batch/text_rows.h"
#include "record_types/record_sorter.h"
#include "textio/files/status.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

// The name of the output of `type` for the job whose rejects go to
// `rejectsName` (DIR/BASE.rejects).
std::string typeOutputName(const std::string& rejectsName, const std::string& type, RowFormat format);

class RecordTypeOutputs final : public record_types::RecordSink {
 public:
  RecordTypeOutputs(const RecordTypeRun& run, TextOutput& rejects) : run_(run), rejects_(rejects) {}
  ~RecordTypeOutputs() override;

  // Makes the temporary of each type written, beside `job.output`, and
  // writes its header. A failure sets `osError`.
  Status open(const Job& job, JobTrack& track, FileSystem& files, int* osError);

  Status row(int type, const std::vector<std::string_view>& values) override;
  Status reject(long lineNumber, std::string_view line) override;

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
    std::unique_ptr<TextRows> rows;
  };

  const RecordTypeRun& run_;
  TextOutput& rejects_;
  std::vector<int> fileOfType_;  // -1 for a type not written
  std::vector<File> files_;
  std::string rejectText_;
};

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_RECORD_TYPE_OUTPUTS_H_
