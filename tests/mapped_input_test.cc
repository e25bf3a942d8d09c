// A large regular file read through mapped windows: the same bytes as read
// into blocks, and a file cut short in the middle of its reading (another
// program truncates it) ends its data where it now ends, as a short read
// does, whether the cut falls in the piece being read (its pages fault), in
// a later piece or in a later window, and through the record loop's fast
// path as well as line by line.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extractor/record_loop.h"
#include "support/field_rows.h"
#include "textio/files/failure_codes.h"
#include "textio/files/file_system.h"
#include "textio/files/item_reader.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_input.h"
#include "textio/files/text_output.h"

namespace harvel {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Lines of 8 digits and CR LF, so a line's number tells its place.
std::string numberedLines(std::size_t size) {
  std::string bytes;
  bytes.reserve(size + 10);
  char line[16];
  for (int n = 0; bytes.size() < size; ++n) {
    std::snprintf(line, sizeof line, "%08d\r\n", n);
    bytes += line;
  }
  bytes.resize(size);
  return bytes;
}

// What readLine makes of `bytes`, each line followed by "|".
std::string linesOf(const std::string& bytes) {
  std::string lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t cr = bytes.find('\r', at);
    if (cr == std::string::npos) cr = bytes.size();
    lines += bytes.substr(at, cr - at) + "|";
    at = cr + 1;
    while (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

class MappedInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/harvel-mapped-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const char* name : {"in", "out", "cut", "cut-out", "view-out"}) ::unlink(path(name).c_str());
    ::rmdir(folder_.c_str());
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string folder_;
};

TEST_F(MappedInputTest, FileCutShortWhileReadEndsWhereItNowEnds) {
  const std::string bytes = numberedLines(12 * kMiB);
  struct Case {
    const char* what;
    std::uint64_t readFirst;  // bytes read before the cut
    std::uint64_t cutTo;
    bool pagesFault;          // the cut takes pages of the piece being read
  };
  const Case cases[] = {
      {"the piece being read, its next page gone", 10, 8190, true},
      {"a later piece of the window", 10, kMiB + 5, false},
      {"a later window", 10, 6 * kMiB + 5, false},
      {"at a window's edge", 3 * kMiB, 8 * kMiB, false},
      {"behind what was read", 5 * kMiB, 2 * kMiB, true},
  };
  // Also through the lone-LF view, which passes the CR LF file as stored.
  for (const bool viewed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (viewed ? ", through the view" : ""));
      put(path("in"), bytes);
      LineFeedView view(systemFileSystem());
      std::unique_ptr<TextInput> input;
      ASSERT_TRUE(openInputFile(viewed ? static_cast<FileSystem&>(view) : systemFileSystem(), path("in"), &input).ok());
      ASSERT_GE(readingStateOf(*input).mappedDescriptor, 0) << "a file of 12 MiB is read through windows";
      std::string lines;
      std::string line;
      while (readingStateOf(*input).position < c.readFirst) {
        ASSERT_TRUE(readLine(*input, &line).ok());
        lines += line + "|";
      }
      const std::uint64_t cutAt = readingStateOf(*input).position;
      ASSERT_EQ(::truncate(path("in").c_str(), static_cast<off_t>(c.cutTo)), 0);
      Status read;
      while ((read = readLine(*input, &line)).ok()) lines += line + "|";
      EXPECT_EQ(read.code(), code::kEndOfData);
      std::uint64_t pageGone = 0;
      // (The view's file is read, its window let go, from where it was cut.)
      if (!viewed) {
        EXPECT_EQ(windowCutAt(readingStateOf(*input).window, &pageGone), c.pagesFault);
      }
      // What was read before the cut stays read; after it the data ends at
      // the file's new end.
      const std::string expected = linesOf(bytes.substr(0, std::max(cutAt, c.cutTo)));
      EXPECT_EQ(lines.size(), expected.size());
      EXPECT_TRUE(lines == expected);
      EXPECT_TRUE(input->close().ok());
    }
  }
}

// The input is cut short when the output first reaches the file: the
// record loop is then well inside the file's first window.
class CuttingFileSystem final : public FileSystem {
 public:
  CuttingFileSystem(std::string input, std::uint64_t cutTo) : input_(std::move(input)), cutTo_(cutTo) {}
  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override {
    return machine().openForReading(name, handle, length);
  }
  Status createForWriting(const std::string& name, int* handle) override {
    return machine().createForWriting(name, handle);
  }
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) override {
    return machine().readAt(handle, offset, buffer, size, got);
  }
  Status write(int handle, const char* bytes, std::size_t size) override {
    if (!cut_) {
      cut_ = true;
      EXPECT_EQ(::truncate(input_.c_str(), static_cast<off_t>(cutTo_)), 0);
    }
    return machine().write(handle, bytes, size);
  }
  Status close(int handle) override { return machine().close(handle); }
  bool bytesAsStored(int handle) override { return machine().bytesAsStored(handle); }
  int mappableDescriptor(int handle) override { return machine().mappableDescriptor(handle); }

 private:
  static FileSystem& machine() { return systemFileSystem(); }
  std::string input_;
  std::uint64_t cutTo_;
  bool cut_ = false;
};

TEST_F(MappedInputTest, RecordLoopOnAFileCutShortWritesTheRecordsOfWhatIsLeft) {
  FieldDefinitions definitions = testing::definitionsOf({{1, 1, 4, 3}, {1, 5, 4, 1}});
  definitions.linesPerRecord = 1;
  definitions.firstUsedLine = 1;
  const std::string bytes = numberedLines(8 * kMiB);
  // A cut in the middle of a line, in the first window but past the
  // records the loop has written when its output first reaches the file.
  const std::uint64_t cutTo = 3 * kMiB + 3;
  put(path("cut"), bytes.substr(0, cutTo));
  put(path("in"), bytes);

  const auto run = [&](FileSystem& files, const std::string& in, const std::string& out, long* records) {
    std::unique_ptr<TextInput> input;
    std::unique_ptr<TextOutput> output;
    ASSERT_TRUE(openInputFile(files, in, &input).ok());
    ASSERT_TRUE(openOutputFile(files, out, &output).ok());
    ASSERT_TRUE(writeAllRecords(*input, *output, definitions, Edition::kFlagQuoted, records).ok());
    ASSERT_TRUE(input->close().ok());
    ASSERT_TRUE(output->close().ok());
  };
  long cutShortRecords = 0;
  run(systemFileSystem(), path("cut"), path("cut-out"), &cutShortRecords);
  CuttingFileSystem cutting(path("in"), cutTo);
  {
    std::unique_ptr<TextInput> input;
    ASSERT_TRUE(openInputFile(cutting, path("in"), &input).ok());
    ASSERT_GE(readingStateOf(*input).mappedDescriptor, 0) << "the file of 8 MiB is read through windows";
  }
  long records = 0;
  run(cutting, path("in"), path("out"), &records);
  EXPECT_EQ(records, cutShortRecords);
  EXPECT_EQ(records, static_cast<long>(cutTo / 10 + 1));
  const std::string written = read(path("out"));
  EXPECT_EQ(written.size(), read(path("cut-out")).size());
  EXPECT_TRUE(written == read(path("cut-out")));
  // The same through the lone-LF view, which maps the CR LF file too.
  put(path("in"), bytes);
  CuttingFileSystem cutAgain(path("in"), cutTo);
  LineFeedView view(cutAgain);
  long viewRecords = 0;
  run(view, path("in"), path("view-out"), &viewRecords);
  EXPECT_EQ(viewRecords, cutShortRecords);
  EXPECT_TRUE(read(path("view-out")) == read(path("cut-out")));
}

// The bytes of `raw` as the lone-LF view shows them, up to its first byte
// 26; `lone` counts the LFs given a CR.
std::string shownByTheView(const std::string& raw, std::uint64_t* lone) {
  std::string shown;
  *lone = 0;
  for (std::size_t i = 0; i < raw.size() && raw[i] != '\x1a'; ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) {
      shown += '\r';
      ++*lone;
    }
    shown += raw[i];
  }
  return shown;
}

TEST_F(MappedInputTest, TheViewMapsAFileUpToItsFirstLoneLineFeed) {
  const std::size_t piece = kWindowPieceSize;
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, const char*>> puts;  // bytes put in the CR LF lines
  };
  const Case cases[] = {
      {"CR LF throughout", {}},
      {"a CR ending one piece and its LF starting the next", {{piece - 1, "\r\n"}}},
      {"one lone LF in a later window", {{5 * kMiB + 3, "\n"}}},
      {"a lone LF starting a piece", {{3 * piece - 1, "x\n"}}},
      {"a lone LF after a byte 26", {{4 * kMiB + 7, "\x1a"}, {5 * kMiB, "\n"}}},
      {"a lone LF in the last bytes", {{6 * kMiB - 2, "x\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = numberedLines(6 * kMiB);
    for (const auto& [at, put] : c.puts) bytes.replace(at, std::strlen(put), put);
    put(path("in"), bytes);
    // The file is mapped as far as the first lone LF or the data end
    // (bar its last bytes, which are read into the block as for any file).
    std::size_t holdsTo = 0;
    while (holdsTo < bytes.size() && bytes[holdsTo] != '\x1a' &&
           !(bytes[holdsTo] == '\n' && holdsTo > 0 && bytes[holdsTo - 1] != '\r')) {
      ++holdsTo;
    }
    LineFeedView view(systemFileSystem());
    std::unique_ptr<TextInput> input;
    ASSERT_TRUE(openInputFile(view, path("in"), &input).ok());
    std::string lines;
    std::string line;
    Status read;
    std::uint64_t mappedUpTo = 0;
    while ((read = readLine(*input, &line)).ok()) {
      lines += line + "|";
      if (readingStateOf(*input).mappedDescriptor >= 0) mappedUpTo = readingStateOf(*input).position;
    }
    EXPECT_EQ(read.code(), code::kEndOfData);
    std::uint64_t lone = 0;
    const std::string expected = linesOf(shownByTheView(bytes, &lone));
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines == expected);
    EXPECT_EQ(view.loneLineFeeds(), lone);
    EXPECT_LE(mappedUpTo, holdsTo);
    EXPECT_GE(mappedUpTo + piece + 100, holdsTo);
    EXPECT_TRUE(input->close().ok());
  }
}

// Forwards everything to the machine's files, the mapping's descriptor
// too, but does not say its reads give the bytes as stored.
class UnsureFileSystem final : public FileSystem {
 public:
  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override {
    return systemFileSystem().openForReading(name, handle, length);
  }
  Status createForWriting(const std::string& name, int* handle) override {
    return systemFileSystem().createForWriting(name, handle);
  }
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) override {
    return systemFileSystem().readAt(handle, offset, buffer, size, got);
  }
  Status write(int handle, const char* bytes, std::size_t size) override {
    return systemFileSystem().write(handle, bytes, size);
  }
  Status close(int handle) override { return systemFileSystem().close(handle); }
  int mappableDescriptor(int handle) override { return systemFileSystem().mappableDescriptor(handle); }
};

TEST_F(MappedInputTest, FileSystemThatMayChangeTheBytesIsReadNotMapped) {
  // Lines ended by LF alone: the view shows them as CR LF.
  std::string bytes;
  while (bytes.size() < 8 * kMiB) bytes += "abcdefgh\n";
  put(path("in"), bytes);
  LineFeedView view(systemFileSystem());
  UnsureFileSystem unsure;
  const std::pair<const char*, FileSystem*> systems[] = {{"the lone LF view", &view},
                                                         {"a file system that does not say", &unsure}};
  for (const auto& [what, files] : systems) {
    SCOPED_TRACE(what);
    std::unique_ptr<TextInput> input;
    ASSERT_TRUE(openInputFile(*files, path("in"), &input).ok());
    EXPECT_LT(readingStateOf(*input).mappedDescriptor, 0);
    std::string line;
    ASSERT_TRUE(readLine(*input, &line).ok());
    // Through the view a line ends at each LF; as stored, with no CR, a line
    // is the first 255 bytes.
    EXPECT_EQ(line, files == &view ? std::string("abcdefgh") : bytes.substr(0, 255));
    EXPECT_TRUE(input->close().ok());
  }
}

// With every window the handler tells apart in use (256 files read at
// once), the next file is read into its block, to the same lines.
TEST_F(MappedInputTest, FileThatFindsNoWindowFreeIsReadIntoItsBlock) {
  const std::string bytes = numberedLines(8 * kMiB);
  put(path("in"), bytes);
  std::vector<std::unique_ptr<TextInput>> open;
  for (;;) {
    std::unique_ptr<TextInput> input;
    ASSERT_TRUE(openInputFile(systemFileSystem(), path("in"), &input).ok());
    const bool mapped = readingStateOf(*input).mappedDescriptor >= 0;
    open.push_back(std::move(input));
    if (!mapped) break;
    ASSERT_LT(open.size(), 1000u) << "no end to the windows";
  }
  EXPECT_EQ(open.size(), 257u);
  std::string lines, line;
  Status read;
  while ((read = readLine(*open.back(), &line)).ok()) lines += line + "|";
  EXPECT_EQ(read.code(), code::kEndOfData);
  EXPECT_TRUE(lines == linesOf(bytes));
  // A window let go is free for the next file.
  open.front().reset();
  std::unique_ptr<TextInput> again;
  ASSERT_TRUE(openInputFile(systemFileSystem(), path("in"), &again).ok());
  EXPECT_GE(readingStateOf(*again).mappedDescriptor, 0);
}

// The handler that turns a fault in a window into zeros leaves every other
// bus error to the action it had: a mapping of the program's own past its
// file's end still ends the program.
TEST_F(MappedInputTest, BusErrorOutsideEveryWindowStillEndsTheProgram) {
  put(path("in"), numberedLines(8 * kMiB));
  put(path("out"), std::string(8192, 'x'));
  const std::string in = path("in");
  const std::string other = path("out");
  EXPECT_DEATH(
      {
        std::unique_ptr<TextInput> input;
        if (!openInputFile(systemFileSystem(), in, &input).ok()) std::_Exit(0);
        const int fd = ::open(other.c_str(), O_RDWR);
        char* own = static_cast<char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
        if (own == MAP_FAILED || ::ftruncate(fd, 0) != 0) std::_Exit(0);
        std::fprintf(stderr, "read %d\n", *static_cast<volatile char*>(own + 4096));
        std::_Exit(0);
      },
      "");
}

}  // namespace
}  // namespace harvel
