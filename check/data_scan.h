// DataScan: one pass over the raw bytes of a data file, for what the run's
// reading does not tell: the line ends, the lengths of the lines as an editor
// shows them, the bytes the run turns into blanks and where they are, a byte
// 26 before the end, and what the first bytes say the file is. Lines here
// end at CR LF, CR or LF, as an editor shows them; beside them the scan
// finds the lines as the run reads them (LinesAsRead), to tell where a
// record as read ends inside a line an editor shows.
#ifndef HARVEL_CHECK_DATA_SCAN_H_
#define HARVEL_CHECK_DATA_SCAN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "encoding/detection.h"

#include "textio/files/file_system.h"
#include "textio/files/status.h"

namespace harvel::checker {

// Lines up to this length are counted by length; longer ones together.
inline constexpr std::size_t kCountedLengths = 4096;

// A kind of byte, how many there are and the first lines holding one.
struct ByteCensus {
  std::uint64_t count = 0;
  std::uint64_t lineCount = 0;            // lines holding one
  std::vector<std::uint64_t> firstLines;  // at most three, from 1
  void note(std::uint64_t line);

 private:
  std::uint64_t lastLine_ = 0;
};

struct DataScan {
  std::uint64_t length = 0;    // of the file
  std::uint64_t dataEnd = 0;   // the length, or the offset of the first byte 26
  std::uint64_t ctrlZLine = 0; // the line holding that byte 26, 0 when none
  std::string head;            // the first bytes, for the kind of file

  // Line ends: a CR LF counts once, as a pair.
  std::uint64_t crLf = 0, crAlone = 0, lfAlone = 0;
  // Lines, the last one counted also when it has no line end.
  std::uint64_t lines = 0;
  std::uint64_t firstLineLength = 0;
  std::uint64_t shortest = 0, longest = 0, longestLine = 0;
  std::vector<std::uint64_t> lengthCount;  // by length, up to kCountedLengths
  std::uint64_t longerCount = 0;           // lines above kCountedLengths
  // Lines longer than 255 bytes, and lines ended by CR whose length is a
  // multiple of 255: the bytes the reading stops at are followed by the CR.
  ByteCensus over255, multipleOf255;
  // The lines the run reads, and the records (of the definitions' lines as
  // read) whose last line is cut after 255 bytes: each of those ends inside
  // a line an editor shows, and the next record begins in it.
  std::uint64_t linesAsRead = 0;
  ByteCensus splitRecords;

  ByteCensus tabs, controls, nuls, high;
  // Bytes above 127 that form UTF-8 sequences, and those that do not; the
  // sequences' extra bytes (each a column too many on its line).
  std::uint64_t utf8Characters = 0, utf8ExtraBytes = 0, notUtf8 = 0;
  // What the bytes up to the data end are: ASCII, UTF-8, a code page, EBCDIC.
  encoding::EncodingScan encoding;

  // The most common length among lines 2 on, and how many have it.
  std::uint64_t usualLength(std::uint64_t* howMany) const;
};

// Takes the bytes of a data file in order, from its first, into a DataScan:
// the blocks the record reader reads, as they pass, and then whatever it
// left unread.
class DataScanner {
 public:
  // `linesPerRecord`, the definitions' lines as read of a record, tells
  // where records end; 0 when there are none.
  explicit DataScanner(DataScan& scan, int linesPerRecord = 0);
  ~DataScanner();
  DataScanner(const DataScanner&) = delete;
  DataScanner& operator=(const DataScanner&) = delete;

  // Takes `size` bytes found at `offset` of the file, of which only those
  // past the bytes taken so far are new; nothing when they leave a gap
  // before them, or once a byte 26 has ended the data.
  void take(const char* bytes, std::size_t size, std::uint64_t offset);
  // The file ends at `end`: a read there came up short.
  void takeEnd(std::uint64_t end);

  // Reads what has not been taken yet of `name` through `files`, in large
  // blocks, and completes the scan; nothing when the bytes taken ran up to
  // the file's end.
  Status finish(FileSystem& files, const std::string& name);

 private:
  class Lines;
  DataScan& scan_;
  std::unique_ptr<Lines> lines_;
  std::uint64_t scannedEnd_ = 0;  // where the bytes taken so far end
  bool ended_ = false;             // a byte 26 has ended the data
  bool endTaken_ = false;          // the bytes taken run up to the file's end
};

}  // namespace harvel::checker

#endif  // HARVEL_CHECK_DATA_SCAN_H_
