// Blocks reserved ahead of a large output's writes: there while it is
// written, never counted in its length, and given back when it is closed.
#include "textio/files/block_reservation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "textio/files/file_system.h"
#include "textio/files/text_output.h"

namespace harvel {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

class BlockReservationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/harvel-reserve-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // Some file systems (tmpfs before 6.x, NFS) reserve nothing; there the
    // writes are the plain ones, which the other tests cover.
    const int probe = ::open(path("probe").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(probe, 0);
    reserves_ = reserveBlocksAhead(probe, kMiB);
    ::close(probe);
    ::unlink(path("probe").c_str());
  }
  void TearDown() override {
    ::unlink(path("out").c_str());
    ::rmdir(folder_.c_str());
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  static struct stat statOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0);
    return info;
  }
  static std::uint64_t allocated(const struct stat& info) { return std::uint64_t(info.st_blocks) * 512; }

  std::string folder_;
  bool reserves_ = false;
};

std::string pattern(std::size_t size) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + i % 23);
  return bytes;
}

TEST_F(BlockReservationTest, LargeOutputIsReservedAheadAndCutToItsBytesAtTheClose) {
  if (!reserves_) GTEST_SKIP() << "the file system under /tmp reserves no blocks";
  std::unique_ptr<TextOutput> output;
  ASSERT_TRUE(openOutputFile(systemFileSystem(), path("out"), &output).ok());
  const std::string bytes = pattern(3 * kMiB + 12345);
  for (std::size_t at = 0; at < bytes.size(); at += 65536) {
    ASSERT_TRUE(output->write(std::string_view(bytes).substr(at, 65536)).ok());
  }
  // In the middle: whole pieces written, the blocks of the first
  // reservation (8 MiB) held, and the length only what was written.
  const struct stat during = statOf(path("out"));
  EXPECT_GE(std::uint64_t(during.st_size), 2 * kMiB);
  EXPECT_EQ(std::uint64_t(during.st_size) % kMiB, 0u);
  EXPECT_LE(std::uint64_t(during.st_size), bytes.size());
  EXPECT_GE(allocated(during), 7 * kMiB);

  ASSERT_TRUE(output->close().ok());
  const struct stat after = statOf(path("out"));
  EXPECT_EQ(std::uint64_t(after.st_size), bytes.size());
  EXPECT_LE(allocated(after), bytes.size() + 64 * 1024) << "reserved blocks kept past the end";
  std::ifstream in(path("out"), std::ios::binary);
  std::stringstream back;
  back << in.rdbuf();
  EXPECT_TRUE(back.str() == bytes);
}

TEST_F(BlockReservationTest, NoBlocksAreReservedForAFileTheConsoleWritesTo) {
  if (!reserves_) GTEST_SKIP() << "the file system under /tmp reserves no blocks";
  const int file = ::open(path("out").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  const int savedError = ::dup(STDERR_FILENO);
  ASSERT_GE(savedError, 0);
  ASSERT_EQ(::dup2(file, STDERR_FILENO), STDERR_FILENO);
  const bool reserved = systemFileSystem().reserveBlocks(file, 8 * kMiB);
  ::dup2(savedError, STDERR_FILENO);
  ::close(savedError);
  EXPECT_FALSE(reserved);
  EXPECT_LT(allocated(statOf(path("out"))), kMiB);
  ::close(file);
}

}  // namespace
}  // namespace harvel
