// The line-feed view over a file made from the input, read by the line
// reader: every line and the end of the data are those the byte-by-byte
// model reads from the same bytes with each lone LF written as CR LF (up to
// the first byte 26), whether the file is read whole or arrives as a stream
// a few bytes at a time, also where the input runs over the end of a
// read-ahead block, and where it is CR LF but for one lone LF late in it;
// each lone LF is counted once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "invariant.h"
#include "reading_model.h"
#include "support/fake_file_system.h"
#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_file.h"

using namespace harvel;
using harvel::fuzz::require;

namespace {

// The bytes as the view is to show them, written one at a time.
std::string shownOf(std::string_view raw, std::uint64_t* lone) {
  std::string shown;
  bool afterCr = false;
  bool ended = false;
  for (const char byte : raw) {
    if (byte == '\n' && !afterCr && !ended) {
      shown += '\r';
      ++*lone;
    }
    shown += byte;
    afterCr = byte == '\r';
    ended = ended || byte == '\x1a';
  }
  return shown;
}

// Streams that arrive `piece` bytes (and a few besides now and then) at each
// read of what has arrived; a read gives all that has arrived from its
// offset on.
class TrickleFileSystem : public FakeFileSystem {
 public:
  explicit TrickleFileSystem(std::uint64_t arrivedAtOnce) : arrived_(arrivedAtOnce) {}
  std::size_t piece = 1;
  bool arrivesOverTime(int) override { return true; }
  Status readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got,
                     bool* ended) override {
    arrived_ += piece + arrived_ % 3;
    const std::size_t asked =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::min<std::uint64_t>(size, arrived_ - std::min(arrived_, offset))));
    HARVEL_RETURN_IF_FAILED(readAt(handle, offset, buffer, asked, got));
    *ended = *got < asked;
    return Status();
  }

 private:
  std::uint64_t arrived_ = 0;
};

// The filler bytes before the input that are read as lines.
constexpr std::size_t kFillerRead = 600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool nearBlockEnd = data[0] & 1;
  const bool stream = data[0] & 2;
  std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);
  // Mostly CR LF: every lone LF but the last written as CR LF, so the view
  // passes long runs of bytes as they are before the one it shows.
  std::string mostlyCrLf;
  if (data[0] & 8) {
    const std::size_t last = input.rfind('\n');
    for (std::size_t i = 0; i < input.size(); ++i) {
      if (input[i] == '\n' && i != last && (i == 0 || input[i - 1] != '\r')) mostlyCrLf += '\r';
      mostlyCrLf += input[i];
    }
    input = mostlyCrLf;
  }

  const std::size_t start = fuzz::inputStart(nearBlockEnd, data[1]);
  // The filler is taken unread but for its last long lines, which are read
  // as lines before the input (and of a stream arrive in pieces with it):
  // reading the whole filler would cost most of each execution.
  const std::size_t skipped = start > kFillerRead ? start - kFillerRead : 0;
  TrickleFileSystem fileSystem(skipped);
  fileSystem.piece = 1 + data[2] % 64 * (data[0] & 4 ? 64 : 1);
  fileSystem.files["in"] = fuzz::fileContent(input, start);
  if (stream) fileSystem.streams.insert("in");
  std::uint64_t lone = 0;
  const std::string shown = fuzz::fileContent(shownOf(input, &lone), start);
  {
    LineFeedView view(fileSystem);
    std::unique_ptr<TextInput> file;
    require(openInputFile(view, "in", &file).ok(), "the input opens");
    InputReader reader(*file);
    require(fuzz::skipFiller(reader, skipped), "the filler's first block is there");
    // The rest of the filler has no line end: it is read as the first
    // lines, in pieces.
    fuzz::ModelFile model(std::string_view(shown).substr(skipped));
    std::string line;
    std::string expected;
    for (;;) {
      Status read = readLine(*file, &line);
      const bool modelRead = model.readLine(&expected);
      require(read.ok() == modelRead, "readLine succeeds where the model does");
      if (!read.ok()) {
        require(read.is(code::kEndOfData), "readLine fails only with 62");
        require(readLine(*file, &line).is(code::kEndOfData), "a repeated readLine fails with 62 again");
        break;
      }
      require(line == expected, "readLine gives the model's line");
    }
    require(view.loneLineFeeds() == lone, "each lone LF before the data end is counted once");
    require(file->close().ok(), "the input closes");
  }
  require(fileSystem.openHandles() == 0, "no handle is left open");
  return 0;
}
