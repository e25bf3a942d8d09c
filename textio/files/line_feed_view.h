// LineFeedView: the files of another file system as read with every lone LF
// shown as CR LF (lone_line_feeds.h), so the line reading of item_reader.h,
// which ends a line at CR, ends one at each LF that has no CR before it too.
// Nothing else about the reading changes: the pieces of 255 bytes, the line
// feeds a CR takes, byte 26 and the fast path of the record loop see exactly
// what they see in the same file written with CR LF line ends. Files opened
// for writing, and every other operation, go to the file system behind.
//
// The view of a file is longer than the file by its lone LFs, which are not
// known before they are read, so every file is opened with kStreamLength:
// its end is where a read first comes up short, which is where the file's
// length taken at the open ends its bytes, as for any file. A read starts at a place the
// view has already reached: in practice where the last one ended, or the
// start of a block of the file layer read again, which for a stream is read
// again each time more of it has arrived. The view marks where its recent
// reads started and the furthest place it has reached, each with the state
// of the showing there, and goes on from the nearest mark.
//
// Bytes read where the view gives them as they are (as far as no lone LF
// has come) are read straight into the reader's buffer and looked over for
// a lone LF or a byte 26 in one vector pass: a CR LF file goes through
// without a copy, and a piece pays the copy of its showing only from its
// first lone LF on.
//
// The bytes of the view are not the file's: it answers no to bytesAsStored.
// A reader that maps the file behind asks passesAsStored of each piece it
// would show from the mapping, and reads through readAt and readArrived
// here from the first piece the view does not pass whole; the view goes on
// from any place of the bytes it passed.
//
// One view reads one file at a time per handle, on one thread.
#ifndef HARVEL_TEXTIO_FILES_LINE_FEED_VIEW_H_
#define HARVEL_TEXTIO_FILES_LINE_FEED_VIEW_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "textio/files/file_system.h"
#include "textio/files/lone_line_feeds.h"

namespace harvel {

class LineFeedView final : public FileSystem {
 public:
  explicit LineFeedView(FileSystem& behind) : behind_(behind) {}

  // The lone LFs shown as CR LF so far in the file read furthest, each
  // counted once however often its bytes are read again, also by another
  // opening of the same file; none after a byte 26.
  std::uint64_t loneLineFeeds() const { return loneLineFeeds_; }

  Status openForReading(const std::string& name, int* handle, std::uint64_t* length) override;
  Status createForWriting(const std::string& name, int* handle) override;
  Status readAt(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got) override;
  Status write(int handle, const char* bytes, std::size_t size) override;
  bool arrivesOverTime(int handle) override;
  Status readArrived(int handle, std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got,
                     bool* ended) override;
  bool bytesAsStored(int handle) override;
  // A file whose bytes are as stored behind may be mapped: its pieces pass
  // as they are up to the first lone LF.
  int mappableDescriptor(int handle) override;
  std::size_t passesAsStored(int handle, std::uint64_t offset, std::string_view bytes) override;
  Status close(int handle) override;
  Status adoptForReading(int fd, int* handle, std::uint64_t* length) override;
  Status adoptForWriting(int fd, int* handle) override;

 private:
  // A place of the view reached by a read: the view's bytes before it come
  // from the file's bytes before `raw`.
  struct Mark {
    std::uint64_t view = 0;
    std::uint64_t raw = 0;
    LoneLineFeedCarry carry;
    std::uint64_t loneBefore = 0;
  };
  struct Reading {
    std::uint64_t length = 0; // of the file behind, taken at its open
    std::vector<Mark> starts; // where reads started, ascending; the file's start first
    Mark furthest;
    // The view's bytes before `asStored` are the file's, as a mapping of it
    // passed them (passesAsStored).
    std::uint64_t asStored = 0;
    bool asStoredAfterCr = false;  // the byte before asStored is a CR
  };

  Status readView(int handle, Reading& reading, std::uint64_t offset, char* buffer, std::size_t size,
                  bool arrived, std::size_t* got, bool* ended);
  static void markStart(Reading& reading, const Mark& mark);
  Status markAsStored(int handle, const Reading& reading, std::uint64_t offset, Mark* mark);
  static std::size_t passInPlace(const char* bytes, std::size_t size, Mark* at);
  Status startReading(Status opened, int handle, std::uint64_t behindLength, std::uint64_t* length);

  // What raw_ holds: bytes [start, start + size) of the file of `handle`,
  // which run up to its end when `ended`.
  struct Kept {
    int handle = -1;
    std::uint64_t start = 0;
    std::size_t size = 0;
    bool ended = false;
  };

  FileSystem& behind_;
  std::map<int, Reading> readings_;
  std::unique_ptr<char[]> raw_;  // the file's bytes of one read
  Kept kept_;
  std::uint64_t loneLineFeeds_ = 0;
};

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_LINE_FEED_VIEW_H_
