// The numbered places of both programs where a failure can arise. The
// standard failure report prints the number after "at pgm-ctr:". The numbers
// are part of what users see and may quote, so they are fixed here, one per
// place, and never derived from source positions: add new places with new
// numbers, never renumber.
#ifndef HARVEL_TEXTIO_PLACES_H_
#define HARVEL_TEXTIO_PLACES_H_

namespace harvel {

enum class Place : int {
  kNone = 0,

  // Extractor: definitions.
  kDefinitionOpen = 101,
  kDefinitionRead = 102,   // an operating-system failure while reading the definitions
  kDefinitionClose = 103,

  // Extractor: data and output files.
  kDataOpen = 111,
  kOutputOpen = 112,
  kDataRead = 113,         // an operating-system failure while reading a record
  kDataClose = 114,

  // Extractor: field output, one place per step of writing a field.
  kFieldStartCol = 121,    // startCol converted to an integer
  kFieldLineNo = 122,      // lineNo converted to an integer
  kFieldWidth = 123,       // width converted to an integer
  kFieldText = 124,        // the field text taken (startCol 1 or more, width 0 or more)
  kFieldSeparator = 125,   // no longer raised: a record's output is written whole (126)
  kRecordWrite = 126,      // a record's output, assembled in memory, handed to the file

  // Extractor: finishing.
  kOutputWriteOut = 131,   // the output written out before the finish message

  // Launcher.
  kHandOver = 201,
};

inline constexpr int placeNumber(Place place) { return static_cast<int>(place); }

}  // namespace harvel

#endif  // HARVEL_TEXTIO_PLACES_H_
