// One job on the calling worker thread: open the data, make the temporary
// output, let the extractor's record loop (or the CSV writer on the same
// loop) do the work, then put the output in place, or the partial output
// beside it. Every outcome, a failure of the job's own files included, is
// the job's alone: it ends through the track and never ends the batch.
#ifndef HARVEL_BATCH_JOB_RUNNER_H_
#define HARVEL_BATCH_JOB_RUNNER_H_

#include <memory>

#include "batch/character_records.h"
#include "batch/job.h"
#include "batch/job_track.h"
#include "batch/spare_threads.h"
#include "extractor/record_reader.h"
#include "textio/files/status.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

// What a worker keeps from one job to the next rather than make again for
// each: the record buffers, and the output with its buffer (closed between
// jobs).
struct JobWorkspace {
  std::unique_ptr<RecordBuffer> records = std::make_unique<RecordBuffer>();
  std::unique_ptr<TextOutput> output;
  // The record read by characters, made by the first job that needs it.
  std::unique_ptr<CharacterRecord> characters;
  // Where a job on a big file borrows threads, if anywhere.
  SpareThreads* spareThreads = nullptr;
};

// The records of `data` read as bytes (the record loop's fast path) and
// written to `output`, as the edition writes them or as rows of values, the
// form's start (CSV's header) first when `withStart`: a whole file, or a
// piece of one (chunked_job.h).
Status writeByteRecords(const BatchSettings& settings, TextInput& data, TextOutput& output, RecordBuffer& buffer,
                        long* records, bool withStart = true);

void runJob(const BatchSettings& settings, const Job& job, JobWorkspace& workspace, JobTrack& track);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_JOB_RUNNER_H_
