// The end of a program beside the run whose memory runs out: one policy for
// all of them. A request for memory that fails throws std::bad_alloc; the
// program's main catches it around its work (so what it was making is
// cleaned up as the stack unwinds: a temporary file goes) and ends with
// endForWantOfMemory. One that nothing catches, or one thrown where no
// exception may pass, reaches std::terminate, which gives the same words
// and status instead of an abort with a core.
#ifndef HARVEL_TEXTIO_PROGRAM_OUT_OF_MEMORY_H_
#define HARVEL_TEXTIO_PROGRAM_OUT_OF_MEMORY_H_

namespace harvel {

// Called once, first in main. `program` starts the message; `failureStatus`
// is the exit status of an end for want of memory.
void endOnOutOfMemory(const char* program, int failureStatus);

// Whether the end under way (in a terminate handler) is one for want of
// memory: a std::bad_alloc, or no exception at all, when not even the
// exception could be made. Shared by every program's handler.
bool endsForWantOfMemory();

// Tells the want of memory on standard error and ends the program with the
// status given to endOnOutOfMemory, after writing out standard output.
// Needs no memory.
[[noreturn]] void endForWantOfMemory();

}  // namespace harvel

#endif  // HARVEL_TEXTIO_PROGRAM_OUT_OF_MEMORY_H_
