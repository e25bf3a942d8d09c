#include "record_types/data_lines.h"

#include <string>
#include <string_view>

#include "extractor/block_walk.h"
#include "extractor/places.h"
#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_length.h"

namespace harvel::record_types {
namespace {

// The lines that lie whole in `bytes`, up to one of 255 bytes (a piece of a
// longer line, joined the general way), fed to the sorter; the bytes they
// took. A line found there has the block's read room past it, which is
// more than its padding.
template <typename Ops>
std::size_t feedWholeLines(const Ops& ops, const BlockBytes& bytes, RecordSorter& sorter, Status* failed) {
  static_assert(kInputReadRoom >= kLinePadding);
  const char* at = bytes.at;
  const char* const end = bytes.at + bytes.size;
  while (at < end) {
    std::size_t length = 0;
    const char* next = end;
    const block::LineFound found = block::findLine(ops, at, end, bytes.toDataEnd, &length, &next);
    if (found == block::LineFound::kNotWhole || length == kMaxTextLength) break;
    LineFacts facts;
    facts.printable = found == block::LineFound::kPrintable;
    facts.padded = true;
    *failed = sorter.feed(std::string_view(at, length), facts);
    if (!failed->ok()) break;
    at = next;
  }
  return static_cast<std::size_t>(at - bytes.at);
}

[[gnu::flatten]] std::size_t feedLinesPortable(const BlockBytes& bytes, RecordSorter& sorter, Status* failed) {
  return feedWholeLines(block::PortableOps(), bytes, sorter, failed);
}

#if defined(__x86_64__)
[[gnu::target("avx2"), gnu::flatten]] std::size_t feedLinesVector(const BlockBytes& bytes, RecordSorter& sorter,
                                                                 Status* failed) {
  return feedWholeLines(block::VectorOps(), bytes, sorter, failed);
}
#endif

// The next line the general way, its pieces joined; `ended` at the data end.
Status readWholeLine(InputReader& reader, std::string* scratch, std::string* joined, std::string_view* line,
                     bool* ended) {
  std::string_view piece;
  Status read = reader.readLine(scratch, &piece);
  if (read.is(code::kEndOfData)) {
    *ended = true;
    return Status();
  }
  if (!read.ok()) return read.at(place::kDataRead);
  if (piece.size() < kMaxTextLength) {
    *line = piece;
    return Status();
  }
  joined->assign(piece);
  for (;;) {
    read = reader.readLine(scratch, &piece);
    if (read.is(code::kEndOfData)) break;
    if (!read.ok()) return read.at(place::kDataRead);
    *joined += piece;
    if (piece.size() < kMaxTextLength) break;
  }
  *line = *joined;
  return Status();
}

}  // namespace

Status sortLines(TextInput& data, RecordSorter& sorter, LineRoute route) {
  InputReader reader(data);
  std::string scratch, joined;
#if defined(__x86_64__)
  const bool vector = route.path == KernelPath::kVector && runsKernelPath(route.path);
#endif
  while (!route.byBlocks) {
    std::string_view line;
    bool ended = false;
    HARVEL_RETURN_IF_FAILED(readWholeLine(reader, &scratch, &joined, &line, &ended));
    if (ended) return sorter.finish();
    HARVEL_RETURN_IF_FAILED(sorter.feed(line));
  }
  for (;;) {
    std::string_view held;
    BlockBytes bytes;
    HARVEL_RETURN_IF_FAILED(reader.peek(&held, &bytes.toDataEnd).at(place::kDataRead));
    bytes.at = held.data();
    bytes.size = held.size();
    Status fed;
#if defined(__x86_64__)
    const std::size_t taken = vector ? feedLinesVector(bytes, sorter, &fed) : feedLinesPortable(bytes, sorter, &fed);
#else
    const std::size_t taken = feedLinesPortable(bytes, sorter, &fed);
#endif
    reader.take(taken);
    HARVEL_RETURN_IF_FAILED(fed);
    // The line the walk stopped at, which may go on past the bytes held.
    std::string_view line;
    bool ended = false;
    HARVEL_RETURN_IF_FAILED(readWholeLine(reader, &scratch, &joined, &line, &ended));
    if (ended) break;
    HARVEL_RETURN_IF_FAILED(sorter.feed(line));
  }
  return sorter.finish();
}

}  // namespace harvel::record_types
