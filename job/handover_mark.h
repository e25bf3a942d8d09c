// The mark every extractor carries, so that the launcher can tell without
// running a file that it is an extractor of this system and which version of
// the hand-over it takes.
//
// The mark is an ELF note of the extractor's executable, in its own section
// ".note.harvel", which the linker places in a PT_NOTE segment. It has the
// standard note layout, every number a 4-byte unsigned integer in the
// executable's own byte order:
//
//   nameSize        7            ("harvel" and its terminating 0)
//   descriptionSize 4
//   type            1            (kHandOverNoteType)
//   owner           "harvel\0\0" (the name, padded with 0 to 8 bytes)
//   version         1            (kHandOverVersion)
//
// Hand-over version 1: the extractor is started in the launcher's place in
// the same process with exactly four arguments after its name, in the order
// of JobNames (dataExt, outputExt, definitionExt, baseName), and continues the
// launcher's console (cursor position and a pending break request). Any change
// to what crosses the hand-over needs a new version number.
#ifndef HARVEL_JOB_HANDOVER_MARK_H_
#define HARVEL_JOB_HANDOVER_MARK_H_

#include <cstdint>

namespace harvel {

inline constexpr char kMarkOwner[] = "harvel";
inline constexpr std::uint32_t kHandOverNoteType = 1;
inline constexpr std::uint32_t kHandOverVersion = 1;

// The mark exactly as it lies in the executable.
struct HandOverNote {
  std::uint32_t nameSize;
  std::uint32_t descriptionSize;
  std::uint32_t type;
  char owner[8];
  std::uint32_t version;
};
static_assert(sizeof(HandOverNote) == 24, "a note's fields lie on 4-byte boundaries");
static_assert(sizeof(kMarkOwner) == 7 && sizeof(kMarkOwner) <= sizeof(HandOverNote::owner));

inline constexpr HandOverNote kHandOverNote = {
    sizeof(kMarkOwner), sizeof(std::uint32_t), kHandOverNoteType, "harvel", kHandOverVersion};

}  // namespace harvel

#endif  // HARVEL_JOB_HANDOVER_MARK_H_
