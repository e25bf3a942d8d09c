// One big regular data file run on several threads at once: cut into pieces
// that start where the one-thread reading starts a record (chunk_plan.h),
// each piece read as a file of its own by the same record output as a whole
// file (job_runner.h), its output kept in memory until the pieces before it
// are written, then written after them. The output is byte for byte the
// one-thread output, and so are the records counted: a failure of a piece
// (a read error) or of a write ends the job with everything before it
// written, a byte 26 ends the data in the piece that holds it.
#ifndef HARVEL_BATCH_CHUNKED_JOB_H_
#define HARVEL_BATCH_CHUNKED_JOB_H_

#include <cstdint>

#include "batch/job.h"
#include "batch/job_file_system.h"
#include "textio/files/status.h"
#include "textio/files/text_output.h"

namespace harvel::batch {

// Whether a data file of `size` bytes is worth running in pieces, and its
// layout writes every record alone: no field fails, and in rows of values
// every record ends its row, so a piece's output may start with a fresh
// writer; typed values (--typed) are not.
bool goesInPieces(const BatchSettings& settings, std::uint64_t size);

// Writes the records of the regular file open at `data`, of `length`
// bytes, to `output` on `threads` threads (the caller's among them),
// counting the bytes read in `counters`. `result` gets the records written,
// the lone LFs read as line ends, and the operating system's error number
// behind a failed read. When the pieces cannot be planned (a read fails
// while their starts are looked for), nothing is written and `ran` is
// false: the one-thread run then meets the failure where it meets it.
//
// With `asciiOnly` the data is taken for ASCII, which --encoding auto reads
// as the run does, and each piece looks for bytes above 127 as it reads,
// rather than the whole file being looked at before: most data is ASCII
// throughout, and is then read once. A byte above 127 before the data end
// stops the run, and so does a failure; `ran` is then false, with some of
// the output perhaps written, and the caller starts the job again as for
// any other file.
Status writeInPieces(const BatchSettings& settings, int data, std::uint64_t length, TextOutput& output,
                     TransferCounters* counters, int threads, bool asciiOnly, JobResult* result, bool* ran);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_CHUNKED_JOB_H_
