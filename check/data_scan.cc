#include "check/data_scan.h"

#include <algorithm>
#include <memory>

#include "check/cleaned_bytes.h"
#include "check/lines_as_read.h"
#include "extractor/record_kernel.h"
#include "textio/files/text_length.h"

namespace harvel::checker {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kHeadSize = 512;
// The reading stops a line after this many bytes.
constexpr std::uint64_t kReadLength = kMaxTextLength;

}  // namespace

// The line and byte accounting of a scan, byte by byte.
class DataScanner::Lines {
 public:
  Lines(DataScan& scan, int linesPerRecord)
      : scan_(scan),
        linesPerRecord_(static_cast<std::uint64_t>(linesPerRecord > 0 ? linesPerRecord : 0)),
        asRead_([this](const LinesAsRead::Line& line) { lineAsRead(line); }) {
    scan_.lengthCount.assign(kCountedLengths + 1, 0);
  }

  // Takes the bytes [0, size) at `offset`; false once a byte 26 ended the data.
  // The lines as read take each byte before it is counted, so a line as read
  // is noted on the line an editor shows it in.
  bool take(const char* bytes, std::size_t size, std::uint64_t offset) {
    static const bool vector = fastestKernelPath() == KernelPath::kVector;
    const char* end = bytes + size;
    for (const char* at = bytes; at < end;) {
      if (utf8Pending_ == 0) {
#if defined(__x86_64__)
        at = vector ? takePlainLinesAvx2(at, end, bytes, offset) : takePlainLines<firstCleaned>(at, end, bytes, offset);
#else
        at = takePlainLines<firstCleaned>(at, end, bytes, offset);
#endif
        if (at == end) break;
      }
      const char* odd = firstCleanedInBlock(at, end);
      if (odd > at && utf8Pending_ > 0) brokenSequence();
      asRead_.takeOthers(static_cast<std::uint64_t>(odd - at));
      if (odd == end) break;
      const std::uint64_t where = offset + static_cast<std::uint64_t>(odd - bytes);
      const unsigned char byte = static_cast<unsigned char>(*odd);
      at = odd + 1;
      if (byte == '\r' || byte == '\n') {
        asRead_.takeCrOrLf(*odd);
      } else if (byte != 26) {
        asRead_.takeOthers(1);
      }
      if (byte >= 128) {
        takeHigh(byte, where);
        continue;
      }
      if (utf8Pending_ > 0) brokenSequence();
      if (byte == '\r' && at < end && *at == '\n') {
        // Mostly a line ends in CR LF: both bytes at once.
        asRead_.takeCrOrLf('\n');
        endLineAtCrLf(where);
        ++at;
      } else if (byte == '\r') {
        endLine(where, true);
        lastCr_ = where;
      } else if (byte == '\n') {
        if (lastCr_ + 1 == where && seenCr_) {
          --scan_.crAlone;
          ++scan_.crLf;
          lineStart_ = where + 1;
        } else {
          ++scan_.lfAlone;
          endLine(where, false);
        }
      } else if (byte == 26) {
        scan_.dataEnd = where;
        scan_.ctrlZLine = line_;
        return false;
      } else if (byte == '\t') {
        scan_.tabs.note(line_);
      } else if (byte == 0) {
        scan_.nuls.note(line_);
      } else {
        scan_.controls.note(line_);
      }
    }
    return true;
  }

  void finish(std::uint64_t dataEnd) {
    if (utf8Pending_ > 0) brokenSequence();
    asRead_.end();
    if (dataEnd > lineStart_) countLine(dataEnd - lineStart_, false);
  }

 private:
  void lineAsRead(const LinesAsRead::Line& line) {
    ++scan_.linesAsRead;
    const bool recordEnds = linesPerRecord_ > 0 && scan_.linesAsRead % linesPerRecord_ == 0;
    if (recordEnds && line.ending == LinesAsRead::Ending::kCut) scan_.splitRecords.note(line_);
  }

  // Mostly a line is printable bytes ended by CR LF, which is one line as
  // read too: each such line from `at` on is counted in one step, and where
  // the first other one begins comes back. (No UTF-8 sequence is pending.)
  template <const char* (*kSearch)(const char*, const char*)>
  [[gnu::always_inline]] inline const char* takePlainLines(const char* at, const char* end, const char* bytes,
                                                           std::uint64_t offset) {
    for (;;) {
      const char* odd = kSearch(at, end);
      if (end - odd < 2 || odd[0] != '\r' || odd[1] != '\n' ||
          !asRead_.takeLineToCrLf(static_cast<std::uint64_t>(odd - at))) {
        return at;
      }
      ++scan_.linesAsRead;
      endLineAtCrLf(offset + static_cast<std::uint64_t>(odd - bytes));
      at = odd + 2;
    }
  }
#if defined(__x86_64__)
  [[gnu::target("avx2")]] const char* takePlainLinesAvx2(const char* at, const char* end, const char* bytes,
                                                         std::uint64_t offset) {
    return takePlainLines<firstCleanedAvx2>(at, end, bytes, offset);
  }
#endif

  // A line ends at the CR LF at `where`.
  void endLineAtCrLf(std::uint64_t where) {
    ++scan_.crLf;
    seenCr_ = true;
    countLine(where - lineStart_, true);
    lineStart_ = where + 2;
    ++line_;
    lastCr_ = where;
  }

  void endLine(std::uint64_t where, bool byCr) {
    if (byCr) {
      ++scan_.crAlone;  // made a CR LF when an LF follows
      seenCr_ = true;
    }
    countLine(where - lineStart_, byCr);
    lineStart_ = where + 1;
    ++line_;
  }

  void countLine(std::uint64_t length, bool endedByCr) {
    ++scan_.lines;
    if (scan_.lines == 1) {
      scan_.firstLineLength = length;
      scan_.shortest = length;
    }
    scan_.shortest = std::min(scan_.shortest, length);
    if (length > scan_.longest) {
      scan_.longest = length;
      scan_.longestLine = line_;
    }
    if (length <= kCountedLengths) {
      ++scan_.lengthCount[static_cast<std::size_t>(length)];
    } else {
      ++scan_.longerCount;
    }
    if (length > kReadLength) scan_.over255.note(line_);
    if (endedByCr && length > 0 && length % kReadLength == 0) scan_.multipleOf255.note(line_);
  }

  // A byte above 127: part of a UTF-8 sequence or not. A sequence is a lead
  // byte and 1 to 3 continuation bytes (128..191) right after it.
  void takeHigh(unsigned char byte, std::uint64_t where) {
    scan_.high.note(line_);
    if (utf8Pending_ > 0) {
      if (byte >= 0x80 && byte <= 0xbf && where == lastHigh_ + 1) {
        lastHigh_ = where;
        if (--utf8Pending_ == 0) {
          ++scan_.utf8Characters;
          scan_.utf8ExtraBytes += utf8Length_ - 1;
        }
        return;
      }
      brokenSequence();
    }
    lastHigh_ = where;
    if (byte >= 0xc2 && byte <= 0xdf) {
      utf8Pending_ = 1;
    } else if (byte >= 0xe0 && byte <= 0xef) {
      utf8Pending_ = 2;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
      utf8Pending_ = 3;
    } else {
      ++scan_.notUtf8;
      return;
    }
    utf8Length_ = utf8Pending_ + 1;
  }

  // The bytes of a sequence begun but not completed are no UTF-8.
  void brokenSequence() {
    scan_.notUtf8 += static_cast<std::uint64_t>(utf8Length_ - utf8Pending_);
    utf8Pending_ = 0;
  }

  DataScan& scan_;
  const std::uint64_t linesPerRecord_;
  LinesAsRead asRead_;
  std::uint64_t line_ = 1;
  std::uint64_t lineStart_ = 0;
  std::uint64_t lastCr_ = 0;
  bool seenCr_ = false;
  std::uint64_t lastHigh_ = 0;
  int utf8Pending_ = 0;
  int utf8Length_ = 0;  // of the sequence begun
};

void ByteCensus::note(std::uint64_t line) {
  ++count;
  if (line == lastLine_) return;
  lastLine_ = line;
  ++lineCount;
  if (firstLines.size() < 3) firstLines.push_back(line);
}

std::uint64_t DataScan::usualLength(std::uint64_t* howMany) const {
  std::vector<std::uint64_t> counts = lengthCount;
  if (lines > 0 && firstLineLength <= kCountedLengths) --counts[static_cast<std::size_t>(firstLineLength)];
  auto most = std::max_element(counts.begin(), counts.end());
  *howMany = most == counts.end() ? 0 : *most;
  return static_cast<std::uint64_t>(most - counts.begin());
}

DataScanner::DataScanner(DataScan& scan, int linesPerRecord) : scan_(scan) {
  scan_ = DataScan();
  lines_ = std::make_unique<Lines>(scan_, linesPerRecord);
}

DataScanner::~DataScanner() = default;

void DataScanner::take(const char* bytes, std::size_t size, std::uint64_t offset) {
  if (ended_ || offset > scannedEnd_ || offset + size <= scannedEnd_) return;
  const std::size_t skip = static_cast<std::size_t>(scannedEnd_ - offset);
  if (scannedEnd_ == 0) scan_.head.assign(bytes, std::min(size, kHeadSize));
  scan_.encoding.add(std::string_view(bytes + skip, size - skip));
  ended_ = !lines_->take(bytes + skip, size - skip, scannedEnd_);
  scannedEnd_ = offset + size;
}

void DataScanner::takeEnd(std::uint64_t end) { endTaken_ = end == scannedEnd_; }

Status DataScanner::finish(FileSystem& files, const std::string& name) {
  if (endTaken_ && !ended_) {
    scan_.length = scannedEnd_;
    scan_.dataEnd = scannedEnd_;
    lines_->finish(scan_.dataEnd);
    scan_.encoding.finish();
    return Status();
  }
  int handle = -1;
  std::uint64_t length = 0;
  HARVEL_RETURN_IF_FAILED(files.openForReading(name, &handle, &length));
  // A stream's length is unknown at its open: it ends where a read first
  // comes up short, as does a file cut short since it was opened. Past a
  // byte 26 a stream is still read on, to learn how much is never read.
  const bool stream = length == kStreamLength;
  // A file shown as a stream (through the lone-LF view) is shown again
  // from its start at a new opening: read on from there, not from a place
  // it would first have to show all the bytes before.
  std::uint64_t at = stream ? 0 : scannedEnd_;
  std::unique_ptr<char[]> block;
  Status read;
  while ((!ended_ || stream) && at < length) {
    if (!block) block.reset(new char[kBlockSize]);
    std::size_t got = 0;
    read = files.readAt(handle, at, block.get(), kBlockSize, &got);
    if (!read.ok()) break;
    if (!ended_) take(block.get(), got, at);
    at += got;
    if (got < kBlockSize) break;
  }
  scan_.length = ended_ && !stream ? length : at;
  if (!ended_) scan_.dataEnd = at;
  lines_->finish(scan_.dataEnd);
  scan_.encoding.finish();
  Status closed = files.close(handle);
  return read.ok() ? closed : read;
}

}  // namespace harvel::checker
