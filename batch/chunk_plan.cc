#include "batch/chunk_plan.h"

#include <algorithm>
#include <cstring>

#include "textio/files/text_length.h"

namespace harvel::batch {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kDataEndByte = 26;

// The search for a sure line start reads the file this much at a time, a
// first read less: a line end is most often among the first bytes.
constexpr std::size_t kScanBlock = 64 * 1024;
constexpr std::size_t kFirstScan = 1024;

Status readInto(FileSystem& files, int handle, std::uint64_t at, std::size_t size, std::string* bytes) {
  bytes->resize(size);
  std::size_t got = 0;
  Status read = files.readAt(handle, at, bytes->data(), size, &got);
  bytes->resize(read.ok() ? got : 0);
  return read;
}

// Where the line feeds from `at` on end: the first byte that is not one, or
// the file's end.
Status pastLineFeeds(FileSystem& files, int handle, std::uint64_t length, std::uint64_t at,
                     std::string* scratch, std::uint64_t* end) {
  for (std::size_t scan = kFirstScan; at < length; scan = kScanBlock) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(scan, length - at));
    HARVEL_RETURN_IF_FAILED(readInto(files, handle, at, want, scratch));
    const std::size_t feeds =
        static_cast<std::size_t>(std::find_if(scratch->begin(), scratch->end(), [](char c) { return c != kLf; }) -
                                 scratch->begin());
    at += feeds;
    if (feeds < scratch->size() || scratch->size() < want) break;  // a byte that is not one, or a file cut short
  }
  *end = at;
  return Status();
}

// The first sure line start when a lone LF ends a line too: after an LF,
// or after a CR that no LF follows.
Status sureAfterAnyLineEnd(FileSystem& files, int handle, std::uint64_t length, std::uint64_t from,
                           std::uint64_t limit, std::string* scratch, std::uint64_t* start) {
  for (std::uint64_t at = from, scan = kFirstScan; at < limit; scan = kScanBlock) {
    // The bytes that may end a line, and one more: whether an LF follows a
    // CR at the last.
    const std::uint64_t searchEnd = std::min(limit, at + scan);
    const std::uint64_t readEnd = std::min(length, searchEnd + 1);
    HARVEL_RETURN_IF_FAILED(readInto(files, handle, at, static_cast<std::size_t>(readEnd - at), scratch));
    const std::string_view bytes = *scratch;
    const std::size_t searched = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(searchEnd - at));
    for (std::size_t i = 0; i < searched; ++i) {
      const bool lineFeedNext = i + 1 < bytes.size() && bytes[i + 1] == kLf;
      if (bytes[i] == kLf || (bytes[i] == kCr && !lineFeedNext)) {
        *start = at + i + 1;
        return Status();
      }
    }
    if (bytes.size() < readEnd - at) break;  // the file was cut short
    at = searchEnd;
  }
  return Status();
}

// The first sure line start when only a CR ends a line: after a sure CR and
// the LFs that follow it.
Status sureAfterCr(FileSystem& files, int handle, std::uint64_t length, std::uint64_t from, std::uint64_t limit,
                   std::string* scratch, std::uint64_t* start) {
  std::uint64_t at = from;  // the next byte that may be the CR
  for (std::size_t scan = kFirstScan; at < limit; scan = kScanBlock) {
    // From the byte before, which tells whether a CR at `at` is sure.
    const std::uint64_t base = at == 0 ? 0 : at - 1;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(scan, limit - base));
    HARVEL_RETURN_IF_FAILED(readInto(files, handle, base, want, scratch));
    const char* bytes = scratch->data();
    const std::size_t size = scratch->size();
    for (std::size_t i = static_cast<std::size_t>(at - base); i < size;) {
      const void* found = std::memchr(bytes + i, kCr, size - i);
      if (found == nullptr) break;
      const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
      if (base + cr == 0 || bytes[cr - 1] != kLf) {
        return pastLineFeeds(files, handle, length, base + cr + 1, scratch, start);
      }
      i = cr + 1;
    }
    if (size < want) break;  // the file was cut short
    at = base + size;
  }
  return Status();
}

}  // namespace

Status findSureLineStart(FileSystem& files, int handle, std::uint64_t length, LineEnds ends, std::uint64_t from,
                         std::uint64_t limit, std::string* scratch, std::uint64_t* start) {
  *start = kNowhere;
  limit = std::min(limit, length);
  if (ends == LineEnds::kAlsoAtLoneLf) return sureAfterAnyLineEnd(files, handle, length, from, limit, scratch, start);
  return sureAfterCr(files, handle, length, from, limit, scratch, start);
}

void countLines(std::string_view bytes, std::uint64_t offset, LineEnds ends, std::size_t startsWanted,
                PieceLines* lines) {
  lines->lines = 0;
  lines->starts.clear();
  lines->dataEnds = false;
  if (const void* ctrlZ = std::memchr(bytes.data(), kDataEndByte, bytes.size())) {
    bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - bytes.data()));
    lines->dataEnds = true;
  }
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size) {
    if (lines->starts.size() < startsWanted) lines->starts.push_back(offset + at);
    ++lines->lines;
    // Without its line end a line is 255 bytes, or the last one.
    const std::size_t limit = std::min(size, at + kMaxTextLength);
    std::size_t next = limit;
    if (ends == LineEnds::kAlsoAtLoneLf) {
      // Every CR and LF ends a line; a CR takes the one LF after it.
      const char* end = std::find_if(data + at, data + limit, [](char c) { return c == kCr || c == kLf; });
      if (end != data + limit) {
        next = static_cast<std::size_t>(end - data) + 1;
        if (*end == kCr && next < size && data[next] == kLf) ++next;
      }
    } else {
      // The ending CR: the first among the line's 255 bytes that does not
      // directly follow an LF of the line.
      for (std::size_t from = at; from < limit;) {
        const void* found = std::memchr(data + from, kCr, limit - from);
        if (found == nullptr) break;
        const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (cr == at || data[cr - 1] != kLf) {
          next = cr + 1;
          while (next < size && data[next] == kLf) ++next;
          break;
        }
        from = cr + 1;
      }
    }
    at = next;
  }
}

Status countLinesOf(FileSystem& files, int handle, std::uint64_t start, std::uint64_t end, LineEnds ends,
                    std::size_t startsWanted, std::string* scratch, PieceLines* lines) {
  HARVEL_RETURN_IF_FAILED(readInto(files, handle, start, static_cast<std::size_t>(end - start), scratch));
  countLines(*scratch, start, ends, startsWanted, lines);
  return Status();
}

std::vector<std::uint64_t> pieceStarts(int linesPerRecord, const std::vector<std::uint64_t>& lineStarts,
                                       const std::vector<PieceLines>& counts) {
  if (linesPerRecord <= 1 || lineStarts.empty()) return lineStarts;
  const auto perRecord = static_cast<std::uint64_t>(linesPerRecord);
  std::vector<std::uint64_t> starts{0};
  std::uint64_t lastStartLine = 0;  // the line the last piece kept starts at
  std::uint64_t linesBefore = 0;
  for (std::size_t i = 0; i < lineStarts.size() && i < counts.size(); ++i) {
    const PieceLines& piece = counts[i];
    if (i > 0) {
      const std::uint64_t skip = (perRecord - linesBefore % perRecord) % perRecord;
      if (skip < piece.lines && skip < piece.starts.size()) {
        starts.push_back(piece.starts[skip]);
        lastStartLine = linesBefore + skip;
      }
    }
    linesBefore += piece.lines;
    if (piece.dataEnds) break;
  }
  if (starts.size() > 1 && linesBefore - lastStartLine < perRecord) starts.pop_back();
  return starts;
}

}  // namespace harvel::batch
