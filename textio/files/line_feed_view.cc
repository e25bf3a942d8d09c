#include "textio/files/line_feed_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "textio/files/failure_codes.h"

namespace harvel {

namespace {

// The file's bytes are taken in reads of at most this many.
constexpr std::size_t kRawRead = 64 * 1024;
// The starts of reads kept besides the file's start: enough for the file
// layer, which reads again from the start of the block it is in.
constexpr std::size_t kMarksKept = 8;
constexpr char kDataEndByte = 26;

}  // namespace

Status LineFeedView::startReading(Status opened, int handle, std::uint64_t behindLength, std::uint64_t* length) {
  HARVEL_RETURN_IF_FAILED(opened);
  if (!raw_) raw_.reset(new (std::nothrow) char[kRawRead]);
  if (!raw_) {
    (void)behind_.close(handle);
    return Status::failure(code::kNoMemoryForFile);
  }
  Reading& reading = readings_[handle];
  reading = Reading();
  reading.length = behindLength;
  reading.starts.push_back(Mark());
  *length = kStreamLength;
  return Status();
}

Status LineFeedView::openForReading(const std::string& name, int* handle, std::uint64_t* length) {
  std::uint64_t behindLength = 0;
  Status opened = behind_.openForReading(name, handle, &behindLength);
  return startReading(opened, *handle, behindLength, length);
}

Status LineFeedView::adoptForReading(int fd, int* handle, std::uint64_t* length) {
  std::uint64_t behindLength = 0;
  Status opened = behind_.adoptForReading(fd, handle, &behindLength);
  return startReading(opened, *handle, behindLength, length);
}

Status LineFeedView::createForWriting(const std::string& name, int* handle) {
  return behind_.createForWriting(name, handle);
}

Status LineFeedView::adoptForWriting(int fd, int* handle) { return behind_.adoptForWriting(fd, handle); }

Status LineFeedView::write(int handle, const char* bytes, std::size_t size) {
  return behind_.write(handle, bytes, size);
}

bool LineFeedView::arrivesOverTime(int handle) { return behind_.arrivesOverTime(handle); }

bool LineFeedView::bytesAsStored(int /*handle*/) { return false; }

int LineFeedView::mappableDescriptor(int handle) {
  return readings_.count(handle) != 0 && behind_.bytesAsStored(handle) ? behind_.mappableDescriptor(handle) : -1;
}

std::size_t LineFeedView::passesAsStored(int handle, std::uint64_t offset, std::string_view bytes) {
  const auto found = readings_.find(handle);
  if (found == readings_.end()) return 0;
  Reading& reading = found->second;
  // No further than the file's length at the open, as the reads.
  if (offset >= reading.length) return 0;
  bytes = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), reading.length - offset)));
  bytes = bytes.substr(0, behind_.passesAsStored(handle, offset, bytes));
  if (offset > reading.asStored) return 0;
  const std::size_t known = static_cast<std::size_t>(reading.asStored - offset);
  if (known >= bytes.size()) return bytes.size();
  const bool afterCr = known > 0 ? bytes[known - 1] == '\r' : reading.asStoredAfterCr;
  // A byte 26 is not looked for: the reader of the mapping ends the data
  // there itself and asks for nothing after it, and where a lone LF after
  // it stops the pass, the view's reads from the block before show the
  // bytes up to it again, and stop showing at it.
  const std::size_t stop = known + firstLoneLineFeed(bytes.substr(known), afterCr);
  reading.asStored = offset + stop;
  reading.asStoredAfterCr = stop > 0 ? bytes[stop - 1] == '\r' : afterCr;
  return stop;
}

// The place `offset` of the bytes passed as stored, where the view and the
// file are at the same offset and no lone LF has come.
Status LineFeedView::markAsStored(int handle, const Reading& reading, std::uint64_t offset, Mark* mark) {
  *mark = Mark();
  mark->view = mark->raw = offset;
  if (offset == reading.asStored) {
    mark->carry.afterCr = reading.asStoredAfterCr;
  } else if (offset > 0) {
    char before = 0;
    std::size_t got = 0;
    // (A file cut short since has no byte there: its reads end before.)
    HARVEL_RETURN_IF_FAILED(behind_.readAt(handle, offset - 1, &before, 1, &got));
    mark->carry.afterCr = got == 1 && before == '\r';
  }
  return Status();
}

Status LineFeedView::close(int handle) {
  readings_.erase(handle);
  if (kept_.handle == handle) kept_ = Kept();
  return behind_.close(handle);
}

Status LineFeedView::readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) {
  const auto reading = readings_.find(handle);
  if (reading == readings_.end()) return behind_.readAt(handle, offset, buffer, size, got);
  bool ended = false;
  return readView(handle, reading->second, offset, buffer, size, false, got, &ended);
}

Status LineFeedView::readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size,
                                 std::size_t* got, bool* ended) {
  const auto reading = readings_.find(handle);
  if (reading == readings_.end()) return behind_.readArrived(handle, offset, buffer, size, got, ended);
  return readView(handle, reading->second, offset, buffer, size, true, got, ended);
}

// The bytes read into the buffer at `at` that the view shows as they are:
// up to the first lone LF, or all of them from a byte 26 on; `at` moved
// past them.
std::size_t LineFeedView::passInPlace(const char* bytes, std::size_t size, Mark* at) {
  LoneLineFeedCarry& carry = at->carry;
  std::size_t passed = size;
  if (!carry.pastDataEnd) {
    passed = firstLoneLineFeedOrDataEnd(std::string_view(bytes, size), carry.afterCr);
    if (passed < size && bytes[passed] == kDataEndByte) {
      carry.pastDataEnd = true;
      passed = size;
    }
  }
  if (passed > 0) carry.afterCr = bytes[passed - 1] == '\r';
  at->raw += passed;
  at->view += passed;
  return passed;
}

void LineFeedView::markStart(Reading& reading, const Mark& mark) {
  std::vector<Mark>& starts = reading.starts;
  const auto after = std::upper_bound(starts.begin(), starts.end(), mark.view,
                                      [](std::uint64_t at, const Mark& kept) { return at < kept.view; });
  if ((after - 1)->view == mark.view) return;
  starts.insert(after, mark);
  if (starts.size() > kMarksKept + 1) starts.erase(starts.begin() + 1);
}

// Shows the file from the nearest mark at or before `offset`; the bytes of
// the view before `offset` are shown into a scrap and dropped. A whole read
// goes on until `size` bytes or the end; a read of what has arrived of a
// stream stops as soon as it has given bytes beyond the furthest place
// reached.
Status LineFeedView::readView(int handle, Reading& reading, std::uint64_t offset, char* buffer, std::size_t size,
                              bool arrived, std::size_t* got, bool* ended) {
  *got = 0;
  *ended = false;
  const auto after = std::upper_bound(reading.starts.begin(), reading.starts.end(), offset,
                                      [](std::uint64_t at, const Mark& mark) { return at < mark.view; });
  // Bytes of the view before the file's start mark cannot be shown again.
  if (after == reading.starts.begin()) return Status::failure(code::kMediaFault);
  Mark at = *(after - 1);
  if (reading.furthest.view <= offset && reading.furthest.view > at.view) at = reading.furthest;
  // Within the bytes a mapping passed, the view starts where it is asked
  // (or where the passing stopped, before it).
  const std::uint64_t stored = std::min(offset, reading.asStored);
  if (stored > at.view) HARVEL_RETURN_IF_FAILED(markAsStored(handle, reading, stored, &at));
  if (at.view == offset) markStart(reading, at);
  const bool stream = reading.length == kStreamLength;
  char scrap[256];
  std::size_t filled = 0;
  while (filled < size) {
    // No more of the file than the view still wants, nor past its length.
    const std::uint64_t wanted = std::min(offset + size - at.view, reading.length - at.raw);
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kRawRead));
    // The bytes of the last read that the view had no room for are shown
    // from memory, not read (and counted as read) again.
    std::size_t used = 0;
    std::size_t read = 0;
    bool behindEnded = ask == 0;
    if (kept_.handle == handle && at.raw >= kept_.start && at.raw < kept_.start + kept_.size) {
      used = static_cast<std::size_t>(at.raw - kept_.start);
      read = kept_.size;
      behindEnded = kept_.ended;
    } else if (ask > 0) {
      // Where the bytes read go into the buffer as they are (no LF owed
      // and nothing to skip), they are read there: a CR LF file's pass
      // whole, and only the bytes from a lone LF on are shown by a copy.
      const bool inPlace = at.view >= offset && !at.carry.lineFeedOwed;
      char* into = inPlace ? buffer + filled : raw_.get();
      if (stream && arrived) {
        HARVEL_RETURN_IF_FAILED(behind_.readArrived(handle, at.raw, into, ask, &read, &behindEnded));
      } else {
        HARVEL_RETURN_IF_FAILED(behind_.readAt(handle, at.raw, into, ask, &read));
        behindEnded = read < ask;
      }
      if (inPlace) {
        // Bytes an earlier read showed as they are (the view and the file
        // as far apart there as here: no lone LF between) are not looked
        // over again: a stream's block read again each time more of it has
        // arrived is looked over once.
        const Mark& furthest = reading.furthest;
        std::size_t known = 0;
        if (furthest.view > at.view && furthest.view - at.view == furthest.raw - at.raw &&
            furthest.raw - at.raw <= read) {
          known = static_cast<std::size_t>(furthest.raw - at.raw);
          at = furthest;
        }
        const std::size_t passed = known + passInPlace(into + known, read - known, &at);
        filled += passed;
        // The rest, from its lone LF on, is shown from raw_ like any read.
        read -= passed;
        std::memcpy(raw_.get(), into + passed, read);
      }
      kept_ = Kept{handle, at.raw, read, behindEnded};
    }
    while (filled < size) {
      const bool skipping = at.view < offset;
      char* out = skipping ? scrap : buffer + filled;
      const std::size_t room =
          skipping ? static_cast<std::size_t>(std::min<std::uint64_t>(offset - at.view, sizeof scrap)) : size - filled;
      const LoneLineFeedStep step =
          showLoneLineFeeds(std::string_view(raw_.get() + used, read - used), out, room, &at.carry);
      if (step.given == 0) break;
      used += step.taken;
      at.raw += step.taken;
      at.view += step.given;
      at.loneBefore += step.loneLineFeeds;
      if (!skipping) {
        filled += step.given;
      } else if (at.view == offset) {
        markStart(reading, at);
      }
    }
    if (behindEnded && used == read) {
      *ended = true;
      break;
    }
    // What has arrived of a stream is given once it holds bytes no read was
    // given before (the caller asks again, for more, when it has seen them
    // all); a file has all its bytes at once, and its reads are whole.
    if (arrived && stream && filled > 0 && at.view > reading.furthest.view) break;
  }
  *got = filled;
  if (at.view > reading.furthest.view) {
    reading.furthest = at;
    loneLineFeeds_ = std::max(loneLineFeeds_, at.loneBefore);
  }
  return Status();
}

}  // namespace harvel
