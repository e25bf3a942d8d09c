// The close-out of standard output, the same in every program: at exit
// whatever is still buffered is written, the descriptor is closed, and a
// failure of either (a full disk, a reader gone, a file system that reports
// errors only at the close) is told on standard error and ends the program
// with a failing status. Without it, `--help >/dev/full` would end with 0.
#ifndef HARVEL_TEXTIO_PROGRAM_STANDARD_OUTPUT_H_
#define HARVEL_TEXTIO_PROGRAM_STANDARD_OUTPUT_H_

namespace harvel {

// Called once, early in main. `program` starts the message
// ("harvel-batch: standard output cannot be written: No space left on
// device"); `failureStatus` is the exit status then, whatever main returned.
// Ends by _exit do not run it: they are failures told already.
void closeStandardOutputAtExit(const char* program, int failureStatus);

// A write to standard output that failed before the close, with the error
// number it failed with: a text longer than the stream's buffer is partly
// written out at once, and the close has nothing left to fail with then.
void rememberStandardOutputFailure(int error);

// The close itself: 0, or the error number of what failed (that of an
// earlier failure remembered, else EIO when the stream failed earlier). Standard output closed from the
// start, with nothing written to it, is no failure.
int closeStandardOutput();

}  // namespace harvel

#endif  // HARVEL_TEXTIO_PROGRAM_STANDARD_OUTPUT_H_
