// A job whose layout has record types: the data's lines read as every job
// reads them (record_types/data_lines.h), sorted into records by
// record_types/record_sorter.h and written by type, with the counts by type and by rule for the job's
// line in the report.
#ifndef HARVEL_BATCH_RECORD_TYPE_JOB_H_
#define HARVEL_BATCH_RECORD_TYPE_JOB_H_

#include <memory>
#include <string>

#include "batch/job.h"
#include "batch/job_track.h"
#include "batch/record_type_outputs.h"
#include "record_types/file_layout.h"
#include "record_types/record_sorter.h"
#include "textio/files/file_system.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

// Makes `outputs`, reads every line of `data` into them and closes them;
// `rejects` is the job's own output. `result` gets the records, the counts
// in words and the lines no type took.
Status writeRecordTypes(const BatchSettings& settings, const Job& job, TextInput& data, TextOutput& rejects,
                        JobTrack& track, FileSystem& files, std::unique_ptr<RecordTypeOutputs>* outputs,
                        JobResult* result);

// "header 1, entry 12, addenda 3; skipped: blank 2, heading 14; 1 rejected".
std::string countsInWords(const record_types::FileLayout& layout, const record_types::SortCounts& counts);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_RECORD_TYPE_JOB_H_
