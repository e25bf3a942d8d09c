#include "launcher/extractor_check.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "job/handover_mark.h"
#include "textio/files/failure_codes.h"
#include "textio/files/file_system.h"
#include "textio/files/full_io.h"

namespace harvel {
namespace {

// What this launcher was built as; an extractor must be built the same way.
#if defined(__x86_64__)
constexpr std::uint16_t kOwnMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kOwnMachine = EM_AARCH64;
#else
#error "name this platform's ELF machine, and decide whether 204 can arise on it"
#endif
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
using OwnHeader = std::conditional_t<kOwnClass == ELFCLASS64, Elf64_Ehdr, Elf32_Ehdr>;
using OwnSegment = std::conditional_t<kOwnClass == ELFCLASS64, Elf64_Phdr, Elf32_Phdr>;

// Bounds that keep a crafted file from making the check read much: real
// extractors have a dozen segments and a few hundred bytes of notes.
constexpr std::size_t kMaxSegments = 256;
constexpr std::size_t kMaxNoteBytes = 64 * 1024;

// Reads exactly `size` bytes at `offset`; false on a short read or an error,
// both of which mean the file is not the program it claims to be.
bool readExactly(int descriptor, std::uint64_t offset, void* buffer, std::size_t size) {
  std::size_t got = 0;
  return readFullyAt(descriptor, offset, static_cast<char*>(buffer), size, &got) == 0 && got == size;
}

std::uint32_t wordAt(const std::vector<char>& bytes, std::size_t at) {
  std::uint32_t word;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

enum class Mark { kNone, kOtherVersion, kOurs };

// Looks through the notes of one PT_NOTE segment for the hand-over mark.
Mark markInNotes(const std::vector<char>& notes, std::size_t alignment) {
  auto padded = [alignment](std::size_t size) {
    return (size + alignment - 1) / alignment * alignment;
  };
  std::size_t at = 0;
  Mark found = Mark::kNone;
  while (notes.size() - at >= 3 * sizeof(std::uint32_t)) {
    const std::size_t nameSize = wordAt(notes, at);
    const std::size_t descriptionSize = wordAt(notes, at + 4);
    const std::uint32_t type = wordAt(notes, at + 8);
    const std::size_t nameAt = at + 12;
    if (nameSize > notes.size() - nameAt) break;
    const std::size_t descriptionAt = nameAt + padded(nameSize);
    if (descriptionAt > notes.size() || descriptionSize > notes.size() - descriptionAt) break;
    if (nameSize == sizeof(kMarkOwner) &&
        std::memcmp(notes.data() + nameAt, kMarkOwner, sizeof(kMarkOwner)) == 0 &&
        type == kHandOverNoteType) {
      if (descriptionSize == sizeof(std::uint32_t) &&
          wordAt(notes, descriptionAt) == kHandOverVersion) {
        return Mark::kOurs;
      }
      found = Mark::kOtherVersion;
    }
    at = descriptionAt + padded(descriptionSize);
    if (at > notes.size()) break;
  }
  return found;
}

Mark findMark(int descriptor, const OwnHeader& header) {
  if (header.e_phentsize != sizeof(OwnSegment) || header.e_phnum > kMaxSegments) {
    return Mark::kNone;
  }
  std::vector<OwnSegment> segments(header.e_phnum);
  if (!readExactly(descriptor, header.e_phoff, segments.data(),
                   segments.size() * sizeof(OwnSegment))) {
    return Mark::kNone;
  }
  Mark found = Mark::kNone;
  for (const OwnSegment& segment : segments) {
    if (segment.p_type != PT_NOTE || segment.p_filesz > kMaxNoteBytes) continue;
    std::vector<char> notes(segment.p_filesz);
    if (!readExactly(descriptor, segment.p_offset, notes.data(), notes.size())) continue;
    const Mark mark = markInNotes(notes, segment.p_align == 8 ? 8 : 4);
    if (mark == Mark::kOurs) return mark;
    if (mark == Mark::kOtherVersion) found = mark;
  }
  return found;
}

}  // namespace

// How a file maps to the codes of the hand-over. No file gives 204 ("needs a
// floating-point unit that is not there"): this system is built for x86-64
// (and AArch64), where every processor has a floating-point unit, so an
// extractor of this platform never lacks one.
Status recogniseExtractor(int descriptor) {
  unsigned char ident[EI_NIDENT];
  if (!readExactly(descriptor, 0, ident, sizeof ident) ||
      std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    return Status::failure(code::kNotAnExtractor);  // a script, a text, anything else
  }
  const unsigned char wordSize = ident[EI_CLASS];
  const unsigned char byteOrder = ident[EI_DATA];
  if ((wordSize != ELFCLASS32 && wordSize != ELFCLASS64) ||
      (byteOrder != ELFDATA2LSB && byteOrder != ELFDATA2MSB)) {
    return Status::failure(code::kNotAnExtractor);
  }
  if (wordSize != kOwnClass || byteOrder != kOwnByteOrder) {
    return Status::failure(code::kOtherMachine);
  }
  OwnHeader header;
  if (!readExactly(descriptor, 0, &header, sizeof header) || header.e_version != EV_CURRENT) {
    return Status::failure(code::kNotAnExtractor);
  }
  if (header.e_machine != kOwnMachine) return Status::failure(code::kOtherMachine);
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) {
    return Status::failure(code::kNotAnExtractor);  // an object file, a core dump
  }
  switch (findMark(descriptor, header)) {
    case Mark::kOurs: return Status();
    case Mark::kOtherVersion: return Status::failure(code::kOtherVersion);
    case Mark::kNone: break;
  }
  return Status::failure(code::kNotAnExtractor);
}

Status openExtractor(const std::string& path, int* descriptor) {
  // Non-blocking, so that a FIFO planted under the name cannot hang the open.
  const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) return Status::failure(failureCodeFromErrno(errno));
  struct stat facts;
  Status outcome;
  if (fstat(opened, &facts) != 0) {
    outcome = Status::failure(failureCodeFromErrno(errno));
  } else if (!S_ISREG(facts.st_mode) || access(path.c_str(), X_OK) != 0) {
    outcome = Status::failure(code::kAccessDenied);  // a directory, a device, not executable
  } else {
    outcome = recogniseExtractor(opened);
  }
  if (!outcome.ok()) {
    close(opened);
    return outcome;
  }
  *descriptor = opened;
  return outcome;
}

}  // namespace harvel
