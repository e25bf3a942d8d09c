// The hand-over mark of this extractor (job/handover_mark.h). It is part of
// each edition's executable, not of the extractor library: nothing refers to
// it, so the linker would leave it out of a program that takes it from a
// library. `used` keeps the compiler from dropping it; a section named
// ".note..." becomes a note section that the linker puts in a PT_NOTE segment.
#include "job/handover_mark.h"

namespace harvel {
namespace {

[[gnu::section(".note.harvel"), gnu::used, gnu::aligned(4)]]
const HandOverNote kMark = kHandOverNote;

}  // namespace
}  // namespace harvel
