// The text-file layer: opening and its checks, the modes, writing and
// writing out, closing, and the failures of the operating system.
#include "extractor/file_numbers.h"
#include "textio/files/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fake_file_system.h"
#include "textio/files/failure_codes.h"
#include "textio/files/file_system.h"
#include "textio/files/item_reader.h"

namespace harvel {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "harvel-text-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    closeAllFiles();
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void makeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  static std::string contents(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  static std::uint64_t sizeOf(const std::string& fullPath) { return fs::file_size(fullPath); }

  fs::path dir_;
};

TEST_F(TextFileTest, OpenRefusalsGiveTheirCodes) {
  makeFile("plain.txt", "x");
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::string name;
    FileMode mode;
    int code;
  };
  const Case cases[] = {
      {"", FileMode::kInput, code::kEmptyName},
      {"", FileMode::kOutput, code::kEmptyName},
      {path("plain.txt") + std::string(1, '\0') + "more", FileMode::kInput, code::kEmptyName},
      {path("new.txt") + std::string(1, '\0'), FileMode::kOutput, code::kEmptyName},
      {path("missing.txt"), FileMode::kInput, code::kFileNotFound},
      {path("nofolder/missing.txt"), FileMode::kInput, code::kPathNotFound},
      {path("nofolder/out.txt"), FileMode::kOutput, code::kPathNotFound},
      {path("plain.txt/inside.txt"), FileMode::kInput, code::kPathNotFound},
      {path("plain.txt/inside.txt"), FileMode::kOutput, code::kPathNotFound},
      {path("folder"), FileMode::kInput, code::kAccessDenied},
      {path("folder"), FileMode::kOutput, code::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status opened = openTextFile(5, c.name, c.mode);
    EXPECT_EQ(opened.code(), c.code);
    // A failed open leaves the number free.
    bool atEnd = false;
    EXPECT_EQ(atEndOfFile(5, &atEnd).code(), code::kNotOpen);
  }
  EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
}

TEST_F(TextFileTest, AnOpenNumberStaysAsItWas) {
  makeFile("first.txt", "");
  ASSERT_TRUE(openTextFile(3, path("out.txt"), FileMode::kOutput).ok());
  ASSERT_TRUE(writeText(3, "kept").ok());
  // The empty name is checked before the number.
  EXPECT_EQ(openTextFile(3, "", FileMode::kInput).code(), code::kEmptyName);
  EXPECT_EQ(openTextFile(3, path("first.txt"), FileMode::kInput).code(), code::kAlreadyOpen);
  EXPECT_EQ(openTextFile(3, path("other.txt"), FileMode::kOutput).code(), code::kAlreadyOpen);
  EXPECT_FALSE(fs::exists(dir_ / "other.txt"));
  ASSERT_TRUE(writeText(3, " too").ok());
  ASSERT_TRUE(closeTextFile(3).ok());
  EXPECT_EQ(contents(path("out.txt")), "kept too");
}

TEST_F(TextFileTest, ModesAndNumbersAreChecked) {
  makeFile("in.txt", "abc");
  ASSERT_TRUE(openTextFile(kDataFileNumber, path("in.txt"), FileMode::kInput).ok());
  ASSERT_TRUE(openTextFile(kOutputFileNumber, path("out.txt"), FileMode::kOutput).ok());
  bool atEnd = true;
  EXPECT_EQ(writeText(kDataFileNumber, "x").code(), code::kWrongMode);
  EXPECT_EQ(writeOutTextFile(kDataFileNumber).code(), code::kWrongMode);
  EXPECT_EQ(atEndOfFile(kOutputFileNumber, &atEnd).code(), code::kWrongMode);
  EXPECT_EQ(writeText(7, "x").code(), code::kNotOpen);
  EXPECT_EQ(atEndOfFile(7, &atEnd).code(), code::kNotOpen);
  EXPECT_TRUE(closeTextFile(7).ok());
  EXPECT_EQ(openTextFile(0, path("in.txt"), FileMode::kInput).code(), code::kNotOpen);
  EXPECT_EQ(openTextFile(-1, path("in.txt"), FileMode::kInput).code(), code::kNotOpen);
  ASSERT_TRUE(atEndOfFile(kDataFileNumber, &atEnd).ok());
  EXPECT_FALSE(atEnd);
  // Closing frees the number for another open.
  ASSERT_TRUE(closeTextFile(kDataFileNumber).ok());
  EXPECT_EQ(atEndOfFile(kDataFileNumber, &atEnd).code(), code::kNotOpen);
  EXPECT_TRUE(openTextFile(kDataFileNumber, path("in.txt"), FileMode::kInput).ok());
}

TEST_F(TextFileTest, EndTestRightAfterOpening) {
  const struct {
    const char* name;
    std::string bytes;
    bool atEnd;
  } cases[] = {
      {"empty", "", true},
      {"ctrl-z first", std::string("\x1a") + "after", true},
      {"one byte", "a", false},
      {"ctrl-z second", std::string("a\x1a"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeFile("in.txt", c.bytes);
    ASSERT_TRUE(openTextFile(1, path("in.txt"), FileMode::kInput).ok());
    bool atEnd = !c.atEnd;
    ASSERT_TRUE(atEndOfFile(1, &atEnd).ok());
    EXPECT_EQ(atEnd, c.atEnd);
    // Asking again takes nothing.
    ASSERT_TRUE(atEndOfFile(1, &atEnd).ok());
    EXPECT_EQ(atEnd, c.atEnd);
    ASSERT_TRUE(closeTextFile(1).ok());
  }
}

TEST_F(TextFileTest, OutputIsCutToNothingAtOpen) {
  makeFile("out.txt", std::string(10 * 1024, 'x'));
  ASSERT_TRUE(openTextFile(11, path("out.txt"), FileMode::kOutput).ok());
  EXPECT_EQ(sizeOf(path("out.txt")), 0u);
}

TEST_F(TextFileTest, WritesEveryByteUnchanged) {
  std::string expected;
  ASSERT_TRUE(openTextFile(11, path("out.txt"), FileMode::kOutput).ok());
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
  // Small pieces, then one piece that fills the buffer several times.
  for (int i = 0; i < 3000; ++i) {
    std::string piece = "\"field " + std::to_string(i) + "\",";
    ASSERT_TRUE(writeText(11, piece).ok());
    ASSERT_TRUE(writeText(11, "").ok());
    ASSERT_TRUE(writeText(11, "\r\n").ok());
    expected += piece + "\r\n";
    if (i % 1000 == 0) {
      ASSERT_TRUE(writeText(11, allBytes).ok());
      expected += allBytes;
    }
  }
  std::string huge(3 * 1024 * 1024 + 17, 'h');
  ASSERT_TRUE(writeText(11, huge).ok());
  expected += huge;
  ASSERT_TRUE(writeText(11, "tail").ok());
  expected += "tail";
  ASSERT_TRUE(closeTextFile(11).ok());
  EXPECT_EQ(contents(path("out.txt")), expected);
}

TEST_F(TextFileTest, WritingOutHandsOverEverythingWrittenSoFar) {
  ASSERT_TRUE(openTextFile(11, path("out.txt"), FileMode::kOutput).ok());
  ASSERT_TRUE(writeText(11, "one").ok());
  ASSERT_TRUE(writeText(11, "\r\n").ok());
  ASSERT_TRUE(writeOutTextFile(11).ok());
  EXPECT_EQ(contents(path("out.txt")), "one\r\n");
  ASSERT_TRUE(writeText(11, "two").ok());
  writeOutAllFilesFromSignal();
  EXPECT_EQ(contents(path("out.txt")), "one\r\ntwo");
  // What the signal path wrote is not written a second time.
  ASSERT_TRUE(writeText(11, "three").ok());
  closeAllFiles();
  EXPECT_EQ(contents(path("out.txt")), "one\r\ntwothree");
  EXPECT_EQ(writeText(11, "x").code(), code::kNotOpen);
}

TEST_F(TextFileTest, AFullDiskIsRaisedWhereTheBufferIsWrittenOut) {
  ASSERT_TRUE(openTextFile(11, "/dev/full", FileMode::kOutput).ok());
  ASSERT_TRUE(writeText(11, "lost").ok());
  EXPECT_EQ(writeOutTextFile(11).code(), code::kDiskFull);
  ASSERT_TRUE(writeText(11, "lost again").ok());
  EXPECT_EQ(closeTextFile(11).code(), code::kDiskFull);
  // The entry is gone all the same.
  EXPECT_EQ(writeText(11, "x").code(), code::kNotOpen);
  // A text larger than a whole piece of output is handed over in the same
  // call and fails there.
  ASSERT_TRUE(openTextFile(11, "/dev/full", FileMode::kOutput).ok());
  EXPECT_EQ(writeText(11, std::string(2 * 1024 * 1024, 'x')).code(), code::kDiskFull);
}

// A name is used whole or refused, never cut: cut, it could name another file.
TEST_F(TextFileTest, NamesOver255BytesAreRefused) {
  const std::string longest = path("");
  const std::string name = longest + std::string(255 - longest.size(), 'n');
  ASSERT_EQ(name.size(), 255u);
  ASSERT_TRUE(openTextFile(2, name, FileMode::kOutput).ok());
  ASSERT_TRUE(closeTextFile(2).ok());
  EXPECT_TRUE(fs::exists(name));
  for (FileMode mode : {FileMode::kInput, FileMode::kOutput}) {
    EXPECT_EQ(openTextFile(2, name + "x", mode).code(), code::kEmptyName);
  }
  EXPECT_FALSE(fs::exists(name + "x"));
  EXPECT_EQ(fs::file_size(name), 0u);
  ASSERT_TRUE(openTextFile(2, name, FileMode::kInput).ok());
  ASSERT_TRUE(closeTextFile(2).ok());
}

TEST_F(TextFileTest, InputNamesFallBackToAUniqueCaseVariant) {
  makeFile("JOB.DAT", "capitals");
  makeFile("Twice.txt", "");
  makeFile("TWICE.TXT", "");
  makeFile("exact.txt", "small");
  makeFile("EXACT.TXT", "capitals");
  bool atEnd = true;
  EXPECT_TRUE(openTextFile(1, path("job.dat"), FileMode::kInput).ok());
  EXPECT_TRUE(atEndOfFile(1, &atEnd).ok());
  EXPECT_FALSE(atEnd);
  EXPECT_EQ(openTextFile(2, path("twice.txt"), FileMode::kInput).code(), code::kFileNotFound);
  // An exact name wins over variants; the fallback only applies to the
  // last component.
  ASSERT_TRUE(openTextFile(3, path("exact.txt"), FileMode::kInput).ok());
  fs::create_directory(dir_ / "SUB");
  makeFile("SUB/x.txt", "");
  EXPECT_EQ(openTextFile(4, path("sub/x.txt"), FileMode::kInput).code(), code::kPathNotFound);
  // Output names are created exactly as formed.
  ASSERT_TRUE(openTextFile(5, path("job.xtr"), FileMode::kOutput).ok());
  ASSERT_TRUE(openTextFile(6, path("Job.dat"), FileMode::kOutput).ok());
  closeAllFiles();
  EXPECT_TRUE(fs::exists(dir_ / "job.xtr"));
  EXPECT_TRUE(fs::exists(dir_ / "Job.dat"));
  EXPECT_EQ(contents(path("JOB.DAT")), "capitals");
}

TEST(FailureCodeFromErrno, MapsEachConditionToItsRow) {
  const struct {
    int error;
    int code;
  } cases[] = {
      {ENOENT, code::kFileNotFound},   {ENOTDIR, code::kPathNotFound},
      {EISDIR, code::kAccessDenied},   {EACCES, code::kAccessDenied},
      {EPERM, code::kAccessDenied},    {EROFS, code::kWriteProtected},
      {ENOSPC, code::kDiskFull},       {EDQUOT, code::kDiskFull},
      {EMFILE, code::kTooManyFiles},   {ENFILE, code::kTooManyFiles},
      {EIO, code::kMediaFault},        {ENOMEM, code::kOutOfMemory},
      {ENAMETOOLONG, code::kEmptyName}, {EINVAL, code::kSystemOther},
      {ELOOP, code::kSystemOther},
  };
  for (const auto& c : cases) EXPECT_EQ(failureCodeFromErrno(c.error), c.code) << c.error;
}

// Faults of the operating system, injected.
class TextFileFaultTest : public ::testing::Test {
 protected:
  FakeFileSystem disk_;
  ScopedFileSystem installed_{disk_};
};

// A regular file is read up to the length it had at the open; a stream has
// none, and is read until a read comes up short, over many blocks.
TEST_F(TextFileFaultTest, RegularFilesEndAtTheirLengthStreamsAtTheirEnd) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i) + "\r\n";
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "stream" : "regular file");
    disk_.files["in"] = lines;
    if (stream) disk_.streams.insert("in");
    ASSERT_TRUE(openTextFile(3, "in", FileMode::kInput).ok());
    disk_.files["in"] += "added after the open\r\n";
    std::string read;
    std::string line;
    Status status;
    while ((status = readLine(3, &line)).ok()) read += line + "\r\n";
    EXPECT_EQ(status.code(), code::kEndOfData);
    EXPECT_EQ(read, stream ? disk_.files["in"] : lines);
    ASSERT_TRUE(closeTextFile(3).ok());
  }
}

TEST_F(TextFileFaultTest, OutputReachesTheSystemInLargeWrites) {
  ASSERT_TRUE(openTextFile(11, "out", FileMode::kOutput).ok());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(writeText(11, "field").ok());
    ASSERT_TRUE(writeText(11, "\r\n").ok());
  }
  EXPECT_EQ(disk_.writeCalls, 0);
  ASSERT_TRUE(closeTextFile(11).ok());
  EXPECT_EQ(disk_.writeCalls, 1);
  EXPECT_EQ(disk_.files["out"].size(), 7000u);
  EXPECT_EQ(disk_.openHandles(), 0);
}

TEST_F(TextFileFaultTest, OutputIsWrittenInWholePiecesOfAMebibyte) {
  // Every write but the last starts and ends on a page boundary of the file,
  // whatever the sizes of the texts and records written.
  constexpr std::size_t kPiece = 1024 * 1024;
  ASSERT_TRUE(openTextFile(11, "out", FileMode::kOutput).ok());
  std::size_t written = 0;
  OutputRoom room;
  for (int i = 0; written < 3 * kPiece + 500; ++i) {
    if (i % 3 == 0) {
      ASSERT_TRUE(takeOutputRoom(11, &room).ok());
      ASSERT_GE(room.size, kLeastOutputRoom);
      std::memset(room.at, 'r', 777);
      ASSERT_TRUE(commitOutput(11, 777).ok());
      written += 777;
    } else {
      ASSERT_TRUE(writeText(11, std::string(1000 + i % 7, 't')).ok());
      written += 1000 + i % 7;
    }
    ASSERT_EQ(disk_.files["out"].size(), written - written % kPiece);
  }
  EXPECT_EQ(disk_.writeCalls, 3);
  ASSERT_TRUE(closeTextFile(11).ok());
  EXPECT_EQ(disk_.files["out"].size(), written);
}

TEST_F(TextFileFaultTest, AShortWriteIsDiskFull) {
  disk_.freeSpace = 10;
  ASSERT_TRUE(openTextFile(11, "out", FileMode::kOutput).ok());
  ASSERT_TRUE(writeText(11, "more than ten bytes").ok());
  EXPECT_EQ(closeTextFile(11).code(), code::kDiskFull);
  EXPECT_EQ(disk_.files["out"], "more than ");
  EXPECT_EQ(disk_.openHandles(), 0);
}

TEST_F(TextFileFaultTest, AFailedWriteKeepsItsCode) {
  disk_.writeFailure = code::kMediaFault;
  ASSERT_TRUE(openTextFile(11, "out", FileMode::kOutput).ok());
  ASSERT_TRUE(writeText(11, "x").ok());
  EXPECT_EQ(writeOutTextFile(11).code(), code::kMediaFault);
  // The failure was raised once; the lost bytes are not tried again.
  EXPECT_TRUE(writeOutTextFile(11).ok());
  // Filling the buffer raises the failure at the write that writes it out.
  Status written;
  for (int i = 0; i < 1100 && written.ok(); ++i) written = writeText(11, std::string(1024, 'y'));
  EXPECT_EQ(written.code(), code::kMediaFault);
}

TEST_F(TextFileFaultTest, AFailingCloseFreesTheNumberAndRaises) {
  disk_.files["in"] = "data";
  disk_.closeFailure = code::kMediaFault;
  ASSERT_TRUE(openTextFile(10, "in", FileMode::kInput).ok());
  EXPECT_EQ(closeTextFile(10).code(), code::kMediaFault);
  disk_.closeFailure = 0;
  EXPECT_TRUE(openTextFile(10, "in", FileMode::kInput).ok());
}

TEST_F(TextFileFaultTest, AFailedFirstBlockIsAFailedOpen) {
  disk_.files["in"] = "data";
  disk_.readFailure = code::kMediaFault;
  disk_.readFailureOffset = 2;
  EXPECT_EQ(openTextFile(10, "in", FileMode::kInput).code(), code::kMediaFault);
  EXPECT_EQ(disk_.openHandles(), 0);
  disk_.readFailure = 0;
  EXPECT_TRUE(openTextFile(10, "in", FileMode::kInput).ok());
}

TEST_F(TextFileFaultTest, RefusedOpensLeaveNothingOpen) {
  disk_.openFailure = code::kTooManyFiles;
  disk_.files["in"] = "data";
  EXPECT_EQ(openTextFile(10, "in", FileMode::kInput).code(), code::kTooManyFiles);
  EXPECT_EQ(openTextFile(11, "out", FileMode::kOutput).code(), code::kTooManyFiles);
  EXPECT_EQ(disk_.openHandles(), 0);
  disk_.openFailure = 0;
  EXPECT_TRUE(openTextFile(10, "in", FileMode::kInput).ok());
  EXPECT_TRUE(openTextFile(11, "out", FileMode::kOutput).ok());
}

TEST_F(TextFileFaultTest, ClosingAllWritesOutAndIgnoresFailures) {
  ASSERT_TRUE(openTextFile(1, "a", FileMode::kOutput).ok());
  ASSERT_TRUE(openTextFile(2, "b", FileMode::kOutput).ok());
  disk_.files["c"] = "in";
  ASSERT_TRUE(openTextFile(3, "c", FileMode::kInput).ok());
  ASSERT_TRUE(writeText(1, "for a").ok());
  ASSERT_TRUE(writeText(2, "for b").ok());
  disk_.closeFailure = code::kSystemOther;
  closeAllFiles();
  EXPECT_EQ(disk_.files["a"], "for a");
  EXPECT_EQ(disk_.files["b"], "for b");
  EXPECT_EQ(disk_.openHandles(), 0);
  bool atEnd;
  EXPECT_EQ(atEndOfFile(3, &atEnd).code(), code::kNotOpen);
}

}  // namespace
}  // namespace harvel
