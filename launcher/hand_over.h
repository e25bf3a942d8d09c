// The launcher's hand-over: the extractor beside the launcher, once
// recognised, replaces the launcher in the same process and receives the
// job's four names as its four arguments, in the order of JobNames. The
// console carries on (cursor position and a pending break request).
#ifndef HARVEL_LAUNCHER_HAND_OVER_H_
#define HARVEL_LAUNCHER_HAND_OVER_H_

#include "job/job_names.h"

namespace harvel {

// The failure code of a start that the operating system refused with `error`
// (an errno value), after the file was recognised as an extractor.
int failureCodeOfStart(int error);

// Never returns: either the extractor runs in this process, or
// the launcher ends with the standard failure report.
[[noreturn]] void handOver(const JobNames& names);

}  // namespace harvel

#endif  // HARVEL_LAUNCHER_HAND_OVER_H_
