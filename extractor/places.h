// The numbered places of the extractor where a failure can arise. The
// standard failure report prints the number after "at pgm-ctr:". The numbers
// are part of what users see and may quote, so they are fixed here, one per
// place, and never derived from source positions: add new places with new
// numbers, never renumber. The extractor's places are numbered 101 to 199;
// the launcher's (launcher/places.h) from 201.
#ifndef HARVEL_EXTRACTOR_PLACES_H_
#define HARVEL_EXTRACTOR_PLACES_H_

#include "textio/files/status.h"

namespace harvel::place {

// Definitions.
inline constexpr Place kDefinitionOpen{101};
inline constexpr Place kDefinitionRead{102};   // an operating-system failure while reading the definitions
inline constexpr Place kDefinitionClose{103};

// Data and output files.
inline constexpr Place kDataOpen{111};
inline constexpr Place kOutputOpen{112};
inline constexpr Place kDataRead{113};         // an operating-system failure while reading a record
inline constexpr Place kDataClose{114};

// Field output, one place per step of writing a field.
inline constexpr Place kFieldStartCol{121};    // startCol converted to an integer
inline constexpr Place kFieldLineNo{122};      // lineNo converted to an integer
inline constexpr Place kFieldWidth{123};       // width converted to an integer
inline constexpr Place kFieldText{124};        // the field text taken (startCol 1 or more, width 0 or more)
inline constexpr Place kFieldSeparator{125};   // no longer raised: a record's output is written whole (126)
inline constexpr Place kRecordWrite{126};      // a record's output, assembled in memory, handed to the file

// Finishing.
inline constexpr Place kOutputWriteOut{131};   // the output written out before the finish message
inline constexpr Place kOutputClose{132};      // the output closed before the finish message

// Anywhere in the run.
inline constexpr Place kMemory{141};           // a request for memory that found none

}  // namespace harvel::place

#endif  // HARVEL_EXTRACTOR_PLACES_H_
