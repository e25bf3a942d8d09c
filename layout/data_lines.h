// The data file's physical lines, read with the run's own line reader: a
// line ends at CR (with the LFs that follow it), and the reader delivers it
// in pieces of at most 255 bytes; a line of exactly 255 bytes, or a multiple,
// is followed by an empty piece. The pieces are cleaned as the run cleans
// them (every byte outside 32..126 becomes a blank) and put back together,
// so a physical line here is what the run sees of it. Read as harvel-batch
// reads by default, an LF alone ends a line too (line_feed_view.h), and
// UTF-8 (found from the first bytes) is read by characters: a position and
// a length count characters, and each character of more than one byte is
// one letter 'x' in the text kept, so columns fall where harvel-batch cuts.
#ifndef HARVEL_LAYOUT_DATA_LINES_H_
#define HARVEL_LAYOUT_DATA_LINES_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/cleaned_bytes.h"
#include "check/data_scan.h"
#include "check/read_only_file_system.h"
#include "encoding/character_line.h"
#include "encoding/data_encoding.h"
#include "extractor/record_reader.h"
#include "layout_table/outcome.h"
#include "textio/files/file_system.h"
#include "textio/files/input_file.h"
#include "textio/files/item_reader.h"
#include "textio/files/line_feed_view.h"
#include "textio/files/text_input.h"
#include "textio/files/text_length.h"

namespace harvel::layout {

struct PhysicalLine {
  long number = 0;        // from 1
  long length = 0;        // bytes, line end left out
  std::string_view text;  // cleaned; at most kMaxLineKept bytes of it
  // The 32 bytes after `text` may be read (and mean nothing).
  bool roomAfter = false;
  // Where `text` was put together when it could not be seen where it was
  // read; `text` is valid until the next line is read.
  std::string kept;
};

// More of a line than this is never needed: it is more than the lines a
// record keeps, read in pieces of 255. (A file with LF line ends is one such
// line, which is not all kept in memory.)
inline constexpr long kMaxLineKept = 301 * 255;
// More of a line than this is never read: a record's last line number, read
// in pieces of 255, would not fit the 16-bit number a definition file gives
// it. (So an endless stream without a CR ends the reading.)
inline constexpr long kMaxLineRead = 32767L * 255;

// What the bytes of the lines read so far look like.
struct DataTally {
  std::uint64_t bytes = 0;        // of the lines, line ends left out
  std::uint64_t unprintable = 0;  // bytes outside 32..126 other than TAB and LF
  std::uint64_t zeroBytes = 0;
  std::uint64_t lineFeeds = 0;    // LF bytes inside lines: LF line ends
  std::uint64_t loneLineFeeds = 0;  // LFs alone read as line ends
  long lines = 0;
  std::uint64_t linesAsRead = 0;  // the pieces the run's line reading gives
  // The data is UTF-8 with characters of more than one byte, as its first
  // bytes show (or as --encoding says): its lines are read by characters.
  bool byCharacters = false;
  // The code page the data is read in, one byte a column; empty for none.
  std::string codePage;
  // Read by default, the first bytes held bytes above 127 that are no
  // UTF-8: the code page they likely are, as --encoding names it.
  std::string likelyCodePage;
};

// Reads one data file, opened on the file system given.
class DataLines {
 public:
  DataLines() = default;
  DataLines(const DataLines&) = delete;
  DataLines& operator=(const DataLines&) = delete;

  // The name "-" is standard input. With `loneLineFeedsEndLines` a line
  // ends at an LF alone too. A file named is shown to `scanner`, when one
  // is given, as it is read (the check of a draft takes its census of the
  // bytes from the same reads).
  // `reading` tells how its bytes are read (encoding/data_encoding.h):
  // found from the first bytes (auto), as the run cleans them (ascii), UTF-8
  // by characters, or a code page whose letters are kept as text.
  Outcome open(FileSystem& files, const std::string& name, bool loneLineFeedsEndLines,
               const encoding::DataEncoding& reading, checker::DataScanner* scanner = nullptr);
  // Completes the scanner's census once the lines are read.
  Status finishScan();
  // Whether the data is a stream (a pipe, standard input, a device): its
  // bytes come once, so it cannot be read again.
  bool isStream() const { return file_ != nullptr && file_->arrivesOverTime(); }
  // The next physical line; `got` is false at the end of the data.
  Outcome next(PhysicalLine* line, bool* got);
  // The next line when it is a plain one: printable, shorter than a read
  // and whole in the bytes read ahead, seen where it lies. False, with
  // nothing taken, for any other, which next() reads.
  bool nextPlain(PhysicalLine* line) {
    if (plainLine_ == nullptr || !(this->*plainLine_)(&line->text)) return false;
    line->roomAfter = true;
    ++tally_.linesAsRead;
    tally_.bytes += line->text.size();
    line->length = static_cast<long>(line->text.size());
    line->number = ++tally_.lines;
    return true;
  }
  // Hands `take` (a callable taking the PhysicalLine, true to go on) the
  // plain lines that follow, one after another, without a call a line;
  // false when `take` asked to stop, true when the next line is no plain
  // one (or there is none), which next() reads.
  template <typename Take>
  bool takePlainLines(PhysicalLine* line, Take& take) {
#if defined(__x86_64__)
    if (plainLine_ == &DataLines::plainLineAvx2) return takePlainLinesAvx2(line, take);
#endif
    if (plainLine_ == nullptr) return true;
    return takePlainLinesBy<checker::firstCleaned>(line, take);
  }
  const DataTally& tally() const { return tally_; }

 private:
  template <const char* (*kSearch)(const char*, const char*), typename Take>
  [[gnu::always_inline]] bool takePlainLinesBy(PhysicalLine* line, Take& take) {
    while (plainLineAhead<kSearch>(&line->text)) {
      line->roomAfter = true;
      ++tally_.linesAsRead;
      tally_.bytes += line->text.size();
      line->length = static_cast<long>(line->text.size());
      line->number = ++tally_.lines;
      if (!take(*line)) return false;
    }
    return true;
  }
#if defined(__x86_64__)
  template <typename Take>
  [[gnu::target("avx2")]] bool takePlainLinesAvx2(PhysicalLine* line, Take& take) {
    return takePlainLinesBy<checker::firstCleanedAvx2>(line, take);
  }
#endif
  Outcome openOn(FileSystem& reads, const std::string& name, const encoding::DataEncoding& reading);
  Outcome lineTooLong(long number) const;
  // The text of a plain line (nextPlain), found by `kSearch`: printable
  // bytes shorter than a read, ended by CR and its LFs, all in the bytes
  // read ahead, which the run reads in one piece just as it lies. (The LFs
  // after the CR may run on past the bytes in memory, and then the run's
  // line reading takes the line.) The bytes read ahead have room after
  // them.
  template <const char* (*kSearch)(const char*, const char*)>
  [[gnu::always_inline]] bool plainLineAhead(std::string_view* text) {
    static_assert(kInputReadRoom >= 32);
    if (ahead_.empty()) {
      if (!reader_->peek(&ahead_, &aheadToDataEnd_).ok()) return false;
      // A view of lone LFs counts them as it reads.
      if (view_) tally_.loneLineFeeds = view_->loneLineFeeds();
    }
    const char* from = ahead_.data();
    const char* end = from + ahead_.size();
    const char* searched = from + (ahead_.size() < kMaxTextLength ? ahead_.size() : kMaxTextLength);
    const char* stop = kSearch(from, searched);
    if (stop == searched || *stop != '\r') return false;
    const char* next = stop + 1;
    while (next < end && *next == '\n') ++next;
    if (next == end && !aheadToDataEnd_) return false;
    const std::size_t taken = static_cast<std::size_t>(next - from);
    reader_->take(taken);
    ahead_.remove_prefix(taken);
    *text = std::string_view(from, static_cast<std::size_t>(stop - from));
    return true;
  }
  bool plainLinePortable(std::string_view* text);
#if defined(__x86_64__)
  [[gnu::target("avx2")]] bool plainLineAvx2(std::string_view* text);
#endif
  // The one of them this processor runs, or null when the data is not
  // read by bytes, or read in a code page.
  bool (DataLines::*plainLine_)(std::string_view* text) = nullptr;
  // Counts the piece's bytes outside the printable range in the tally.
  void countUnprintable(std::string_view piece);

  std::string name_;
  DataTally tally_;
  std::unique_ptr<LineFeedView> view_;  // outlives the file read through it
  std::unique_ptr<checker::ReadOnlyFileSystem> watched_;
  checker::DataScanner* scanner_ = nullptr;
  std::unique_ptr<TextInput> file_;
  std::optional<InputReader> reader_;  // of file_
  // A piece of UTF-8 as the draft sees it: one byte a character.
  void keepCharacters(std::string_view piece, std::string* text);

  // With a code page: each byte as the draft sees it, printable ASCII as it
  // is, any other character 'x', a control character a blank.
  char codePageText_[256] = {};
  void keepCodePage(std::string_view piece, std::string* text) const;

  // The bytes read ahead that plainLineAhead has not taken, while no other
  // reading of the file has come between.
  std::string_view ahead_;
  bool aheadToDataEnd_ = false;
  std::string scratch_;
  RecordLine cleaned_;
  encoding::CharacterLine characters_;
};

// Says what the tally shows that makes the file unfit to draft or measure
// from: LF line ends (read as harvel reads them), a binary or compressed
// file. Success otherwise.
Outcome checkLooksLikeText(const std::string& name, const DataTally& tally);

// A note, in one line, when lines read so far ended at an LF alone: harvel
// itself does not end a line there; one when the data was read as UTF-8, by
// characters, or in a code page, as harvel-batch reads it; and for a draft
// (`drafted`) one naming the likely code page of bytes read as blanks.
void noteLoneLineFeeds(const std::string& name, const DataTally& tally, std::vector<std::string>* notes,
                       bool drafted = false);

}  // namespace harvel::layout

#endif  // HARVEL_LAYOUT_DATA_LINES_H_
