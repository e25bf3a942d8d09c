// The end of a program whose memory runs out. The file layer absorbs what it
// can (no memory for a new open file is its failure 14); any other request
// that finds no memory, wherever it is made, would end the process at once
// and lose the output still in its buffer. Instead it ends the program with
// the standard failure report of code 7 at the program's place for it, the
// output written out up to the last byte written and the terminal restored.
#ifndef HARVEL_TEXTIO_CONSOLE_OUT_OF_MEMORY_H_
#define HARVEL_TEXTIO_CONSOLE_OUT_OF_MEMORY_H_

#include "textio/files/status.h"

namespace harvel {

// Takes over the end of a request for memory that fails and is not
// absorbed. Called before the program's static objects are made (they too
// take memory), from a constructor function of the program's main file;
// until the console has started, the report goes straight to standard
// error.
void endOnOutOfMemory(Place place);

// Once the console has started: the report goes through it.
void reportOutOfMemoryOnConsole();

}  // namespace harvel

#endif  // HARVEL_TEXTIO_CONSOLE_OUT_OF_MEMORY_H_
