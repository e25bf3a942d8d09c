// Recognising an extractor before the hand-over, over real and crafted files:
// each kind of file the launcher might find beside itself gets its own code,
// and only an extractor of this build with the current mark is accepted.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "job/handover_mark.h"
#include "launcher/extractor_check.h"
#include "textio/files/failure_codes.h"

namespace harvel {
namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWhole(const fs::path& path, const std::string& bytes, fs::perms mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  ASSERT_TRUE(out) << path;
  fs::permissions(path, mode);
}

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// The editions' extractors built beside this test's folder.
fs::path builtExtractor(const char* edition) {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / edition / "harvel";
}

std::string markBytes() {
  return std::string(reinterpret_cast<const char*>(&kHandOverNote), sizeof kHandOverNote);
}

class ExtractorCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/harvel-check-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    extractor_ = readWhole(builtExtractor("FlagQuoted"));
    ASSERT_GT(extractor_.size(), sizeof(Elf64_Ehdr)) << "the FlagQuoted extractor is not built";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes a file into the scratch folder and returns its path.
  std::string plant(const std::string& name, const std::string& bytes,
                    fs::perms mode = kExecutable) {
    writeWhole(folder_ / name, bytes, mode);
    return (folder_ / name).string();
  }

  // The real extractor with `size` bytes at `offset` replaced.
  std::string patched(std::size_t offset, const void* bytes, std::size_t size) const {
    std::string copy = extractor_;
    std::memcpy(copy.data() + offset, bytes, size);
    return copy;
  }

  // Where the mark lies, found through the section headers (the launcher
  // itself looks through the segments): the section ".note.harvel".
  std::size_t markOffset() const {
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(extractor_.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(extractor_.data() + header->e_shoff);
    const char* names = extractor_.data() + sections[header->e_shstrndx].sh_offset;
    for (std::size_t i = 0; i < header->e_shnum; ++i) {
      if (std::strcmp(names + sections[i].sh_name, ".note.harvel") != 0) continue;
      const std::size_t at = sections[i].sh_offset;
      EXPECT_EQ(sections[i].sh_type, static_cast<std::uint32_t>(SHT_NOTE));
      EXPECT_EQ(extractor_.substr(at, sizeof(HandOverNote)), markBytes());
      return at;
    }
    ADD_FAILURE() << "the extractor has no section .note.harvel";
    return 0;
  }

  // The code openExtractor gives, checking that nothing is left open on a
  // failure and that an accepted file stays open, close-on-exec.
  int codeFor(const std::string& path) {
    int descriptor = -1;
    const Status outcome = openExtractor(path, &descriptor);
    if (outcome.ok()) {
      EXPECT_GE(descriptor, 0);
      EXPECT_TRUE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
      close(descriptor);
    } else {
      EXPECT_EQ(descriptor, -1);
    }
    return outcome.code();
  }

  fs::path folder_;
  std::string extractor_;
};

TEST_F(ExtractorCheck, AcceptsTheExtractorsOfBothEditions) {
  EXPECT_EQ(codeFor(builtExtractor("FlagQuoted").string()), 0);
  EXPECT_EQ(codeFor(builtExtractor("AutoQuoted").string()), 0);
  // A copy is as good as the original: the mark travels with the file.
  EXPECT_EQ(codeFor(plant("harvel", extractor_)), 0);
}

TEST_F(ExtractorCheck, RefusesWhatCannotBeOpenedOrRun) {
  fs::create_directory(folder_ / "folder");
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0755), 0);
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {(folder_ / "missing").string(), code::kFileNotFound},
      {(folder_ / "folder").string(), code::kAccessDenied},
      {(folder_ / "fifo").string(), code::kAccessDenied},  // and no hang on the open
      {plant("not-executable", extractor_, kReadOnly), code::kAccessDenied},
      {plant("a-file", "") + "/harvel", code::kPathNotFound},
  };
  for (const auto& test : cases) EXPECT_EQ(codeFor(test.path), test.code) << test.path;
}

TEST_F(ExtractorCheck, RefusesFilesThatAreNoExtractorWith206) {
  std::string relocatable = extractor_;
  const std::uint16_t objectType = ET_REL;
  std::memcpy(relocatable.data() + offsetof(Elf64_Ehdr, e_type), &objectType, 2);
  std::string otherOwner = extractor_;
  otherOwner[markOffset() + offsetof(HandOverNote, owner) + 5] = 'x';  // "harvex"
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"script", "#!/bin/sh\necho planted\n"},
      {"empty", ""},
      {"text", "harvel\n"},
      {"elf-without-mark", readWhole("/bin/true")},
      {"header-only", extractor_.substr(0, sizeof(Elf64_Ehdr))},
      {"ident-only", extractor_.substr(0, EI_NIDENT)},
      {"object-file", relocatable},
      {"mark-of-another-owner", otherOwner},
      {"bad-word-size", patched(EI_CLASS, "\x07", 1)},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(codeFor(plant(test.name, test.bytes)), code::kNotAnExtractor) << test.name;
  }
}

TEST_F(ExtractorCheck, RefusesAnExtractorOfAnotherHandOverVersionWith205) {
  const std::size_t version = markOffset() + offsetof(HandOverNote, version);
  for (std::uint32_t other : {kHandOverVersion - 1, kHandOverVersion + 1, 0xffffffffu}) {
    EXPECT_EQ(codeFor(plant("harvel", patched(version, &other, sizeof other))),
              code::kOtherVersion)
        << other;
  }
}

TEST_F(ExtractorCheck, RefusesAProgramBuiltForAnotherMachineWith203) {
  const std::uint16_t arm = EM_AARCH64;
  const std::uint16_t i386 = EM_386;
  // A bare header of a 32-bit program, as another build would start.
  Elf32_Ehdr header32{};
  std::memcpy(header32.e_ident, ELFMAG, SELFMAG);
  header32.e_ident[EI_CLASS] = ELFCLASS32;
  header32.e_ident[EI_DATA] = ELFDATA2LSB;
  header32.e_ident[EI_VERSION] = EV_CURRENT;
  header32.e_type = ET_EXEC;
  header32.e_machine = EM_386;
  header32.e_version = EV_CURRENT;
  header32.e_ehsize = sizeof header32;
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"other-machine", patched(offsetof(Elf64_Ehdr, e_machine), &arm, sizeof arm)},
      {"i386-machine-in-64-bit", patched(offsetof(Elf64_Ehdr, e_machine), &i386, sizeof i386)},
      {"32-bit-word-size", patched(EI_CLASS, "\x01", 1)},
      {"big-endian", patched(EI_DATA, "\x02", 1)},
      {"crafted-32-bit", std::string(reinterpret_cast<const char*>(&header32), sizeof header32)},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(codeFor(plant(test.name, test.bytes)), code::kOtherMachine) << test.name;
  }
}

TEST_F(ExtractorCheck, SurvivesNotesAndSegmentsThatLieAboutTheirSizes) {
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(extractor_.data());
  const std::size_t mark = markOffset();
  const std::uint32_t huge = 0xfffffff0u;
  const std::uint16_t manySegments = 0xffff;
  const std::uint64_t farAway = 0x7ffffffffff0ull;
  // Every PT_NOTE segment made to reach past the end of the file.
  std::string longNotes = extractor_;
  for (std::size_t i = 0; i < header->e_phnum; ++i) {
    auto* segment = reinterpret_cast<Elf64_Phdr*>(longNotes.data() + header->e_phoff +
                                                  i * sizeof(Elf64_Phdr));
    if (segment->p_type == PT_NOTE) segment->p_filesz = farAway;
  }
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"huge-name", patched(mark + offsetof(HandOverNote, nameSize), &huge, sizeof huge)},
      {"huge-description",
       patched(mark + offsetof(HandOverNote, descriptionSize), &huge, sizeof huge)},
      {"segments-far-away", patched(offsetof(Elf64_Ehdr, e_phoff), &farAway, sizeof farAway)},
      {"too-many-segments",
       patched(offsetof(Elf64_Ehdr, e_phnum), &manySegments, sizeof manySegments)},
      {"notes-past-the-end", longNotes},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(codeFor(plant(test.name, test.bytes)), code::kNotAnExtractor) << test.name;
  }
}

}  // namespace
}  // namespace harvel
