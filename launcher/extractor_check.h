// Recognising an extractor before the launcher hands over to it, so that the
// launcher never starts a script or any file that is not an extractor of this
// system made for this launcher, and every refusal is a failure code of its
// own.
#ifndef HARVEL_LAUNCHER_EXTRACTOR_CHECK_H_
#define HARVEL_LAUNCHER_EXTRACTOR_CHECK_H_

#include <string>

#include "textio/files/status.h"

namespace harvel {

// Opens the file at `path` for reading (close-on-exec) and recognises it as
// an extractor. On success `*descriptor` is the open file, which is what the
// hand-over starts, so exactly the file that was checked runs. Fails with
// (nothing is left open then):
//   53, 76, 75, ...  the codes of the file layer when it cannot be opened;
//   75               a directory or other non-regular file, or not executable;
//   206              not a program of this system at all: not an executable
//                    of this platform's format, a script, or no mark;
//   205              an extractor made for another version of the hand-over;
//   203              built for another machine, word size or byte order.
Status openExtractor(const std::string& path, int* descriptor);

// The recognition by content alone (206, 205, 203) of an open file.
Status recogniseExtractor(int descriptor);

}  // namespace harvel

#endif  // HARVEL_LAUNCHER_EXTRACTOR_CHECK_H_
