// A small file beside an output (its rejects, its schema): its name, the
// output's with another extension, and its writing, whole under a
// temporary name and then renamed into place, as the outputs are.
#ifndef HARVEL_BATCH_SIDE_FILE_H_
#define HARVEL_BATCH_SIDE_FILE_H_

#include <string>

#include "textio/files/status.h"

namespace harvel::batch {

// "DIR/BASE.rejects" for the output "DIR/BASE.csv" and ".rejects".
std::string besideOutput(const std::string& output, const char* extension);

// Writes `text` as the file `path`; empty `text` removes an earlier run's
// file instead, which no longer says anything. A failure's errno goes to
// `osError`.
Status putSideFile(const std::string& path, const std::string& text, unsigned fileMode, int* osError);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_SIDE_FILE_H_
