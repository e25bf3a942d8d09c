// Where each job's output goes, planned before any job runs: the output
// folder (the data file's own unless one is given), the base name (the data
// file's name without its last extension) and the layout's output
// extension. A job that would write over an input of the batch or over the
// output of an earlier job is refused rather than run.
#ifndef HARVEL_BATCH_JOB_PLAN_H_
#define HARVEL_BATCH_JOB_PLAN_H_

#include <string>
#include <vector>

#include "batch/job.h"

namespace harvel::batch {

// The data file's name without its folder and its last extension ("."
// after the first byte): "in/jan.2026.dat" gives "jan.2026".
std::string baseNameOf(const std::string& dataPath);

// `outputFolder` empty: each data file's own folder. `layout` is never
// written over either.
std::vector<Job> planJobs(const std::vector<std::string>& data, const std::string& outputFolder,
                          const std::string& outputExt, const std::string& layout);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_JOB_PLAN_H_
