// The numbered places of the launcher where a failure can arise, printed by
// the standard failure report after "at pgm-ctr:". Fixed numbers, never
// renumbered; the launcher's are numbered from 201, after the extractor's
// (extractor/places.h).
#ifndef HARVEL_LAUNCHER_PLACES_H_
#define HARVEL_LAUNCHER_PLACES_H_

#include "textio/files/status.h"

namespace harvel::place {

inline constexpr Place kHandOver{201};   // the extractor checked and started in the launcher's place
inline constexpr Place kMemory{202};     // a request for memory that found none

}  // namespace harvel::place

#endif  // HARVEL_LAUNCHER_PLACES_H_
