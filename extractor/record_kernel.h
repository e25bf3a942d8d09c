// The record loop's fast path: the records that lie whole in the input
// block, read where the file layer holds them and written straight into the
// output buffer, each byte cleaned as its field's text is copied. The lines
// are found and the texts copied many bytes at a time, by the processor's
// vector instructions where it has them (AVX2) or by a portable path
// beside it; the path is chosen once per run, and both write exactly what
// readRecord and writeRecord would.
#ifndef HARVEL_EXTRACTOR_RECORD_KERNEL_H_
#define HARVEL_EXTRACTOR_RECORD_KERNEL_H_

#include <cstddef>
#include <cstdint>

#include "extractor/field_output.h"
#include "extractor/record_reader.h"

namespace harvel {

enum class KernelPath {
  kPortable,  // any processor
  kVector,    // x86-64 with AVX2
};

// The fastest path this processor runs.
KernelPath fastestKernelPath();
// Whether this processor runs `path`.
bool runsKernelPath(KernelPath path);

// The input bytes of one pass, as InputReader::peek shows them: at least
// kInputReadRoom readable bytes follow them.
struct BlockBytes {
  const char* at = nullptr;
  std::size_t size = 0;
  bool toDataEnd = false;  // they run up to the data end
};

struct BlockPass {
  long records = 0;            // records written
  std::size_t bytesTaken = 0;  // the input bytes they took
  std::size_t bytesWritten = 0;
  // False when the pass stopped for want of output room rather than at a
  // record that does not lie whole in the bytes.
  bool atRecordOutsideBytes = true;
};

// Writes, at `out`, the records that lie whole in `bytes` and that the
// `room` bytes there hold (the plan's most bytes each), with the plan's
// fields, none of which may fail. A record lies whole in the bytes when
// every line of it and every line feed after its last CR is in them, and
// no line holds an LF right before its ending CR (those lines are left to
// readRecord). When a record was written, the record buffer then holds the
// last one's lines, as readRecord would have left it.
BlockPass writeRecordsInBlock(KernelPath path, const OutputPlan& plan, int linesPerRecord,
                              const BlockBytes& bytes, char* out, std::size_t room, RecordBuffer& buffer);

}  // namespace harvel

#endif  // HARVEL_EXTRACTOR_RECORD_KERNEL_H_
