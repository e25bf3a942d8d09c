/*
 * Delivers a data file line by line and keeps a running tally of what its bytes look like. open()
 * stacks the optional line-feed view and scanner over the file system, and openOn() then settles
 * how the bytes are read, which fixes the path the lines take. Data read by bytes tries the
 * plain-line search first and falls back on the run's reader, piece by piece; UTF-8 and code pages
 * go by pieces only. Both paths add to the same tally, from which checkLooksLikeText() and
 * noteLoneLineFeeds() make their refusals and notes.
 */
#include "layout/data_lines.h"

#include <unistd.h>

#include <algorithm>

#include "check/cleaned_bytes.h"
#include "encoding/detection.h"
#include "encoding/utf8_decoder.h"
#include "extractor/record_kernel.h"
#include "extractor/record_reader.h"
#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_length.h"

namespace harvel::layout {

Outcome DataLines::open(FileSystem& files, const std::string& name, bool loneLineFeedsEndLines,
                        const encoding::DataEncoding& reading, checker::DataScanner* scanner) {
  name_ = name;
  if (loneLineFeedsEndLines) view_ = std::make_unique<LineFeedView>(files);
  FileSystem* reads = view_ ? static_cast<FileSystem*>(view_.get()) : &files;
  // Standard input is not watched, so scanner_ stays null for it even when a scanner is given. The
  // watcher wraps the line-feed view when there is one, not the file system beneath it.
  if (scanner != nullptr && name != "-") {
    watched_ = std::make_unique<checker::ReadOnlyFileSystem>(*reads);
    watched_->watch(name, scanner);
    scanner_ = scanner;
    reads = watched_.get();
  }
  return openOn(*reads, name, reading);
}

// With no scanner given, or with standard input, no file was watched and there is no census to
// complete: the call then fails with kMediaFault.
Status DataLines::finishScan() {
  if (scanner_ == nullptr) return Status::failure(code::kMediaFault);
  return scanner_->finish(*watched_, name_);
}

Outcome DataLines::openOn(FileSystem& reads, const std::string& name, const encoding::DataEncoding& reading) {
  // Standard input is opened on a duplicate descriptor, so descriptor 0 itself is not the one
  // handed over.
  Status opened = name == "-" ? adoptInputFile(reads, ::dup(STDIN_FILENO), &file_) : openInputFile(reads, name, &file_);
  if (!opened.ok()) return Outcome::failure("cannot read the data file " + name + ": " + failureWords(opened.code()));
  reader_.emplace(*file_);
  switch (reading.reading) {
    case encoding::Reading::kAuto: {
      // The first block read tells whether the data is UTF-8.
      std::string_view first;
      bool toDataEnd = false;
      // A failed peek is not reported here: the tally keeps its defaults and the data is read by
      // bytes. The scan is finished only when the block reaches the end of the data, since
      // otherwise more bytes follow the last one seen.
      if (InputReader(*file_).peek(&first, &toDataEnd).ok()) {
        encoding::EncodingScan scan;
        scan.add(first);
        if (toDataEnd) scan.finish();
        const encoding::Guess guess = scan.guess();
        tally_.byCharacters = guess.found == encoding::Found::kUtf8;
        // The likely code page is only noted for the user; the data is still read by bytes.
        if (guess.found == encoding::Found::kCodePage) tally_.likelyCodePage = guess.option;
      }
      break;
    }
    case encoding::Reading::kAscii: break;
    case encoding::Reading::kUtf8: tally_.byCharacters = true; break;
    case encoding::Reading::kCodePage:
      tally_.codePage = reading.name;
      for (int byte = 0; byte < 256; ++byte) {
        const encoding::ByteTable::Entry& entry = reading.table->entry[byte];
        // One unsigned comparison tests both ends of 32..126: 126 gives 94 and passes, 127 gives
        // 95 and fails, 31 wraps round to 255 and fails. An entry of several bytes becomes a
        // single 'x', so each byte of the file stays one column.
        const bool ascii = entry.length == 1 && static_cast<unsigned char>(entry.bytes[0] - 32) <= 94;
        codePageText_[byte] = ascii ? entry.bytes[0] : 'x';
      }
      break;
  }
  // For UTF-8 and code pages plainLine_ stays null, which makes nextPlain() refuse each line and
  // leaves them all to next(). takePlainLines() compares this pointer with plainLineAvx2 to pick
  // its own loop, so the choice made here governs both.
  if (!tally_.byCharacters && tally_.codePage.empty()) {
    plainLine_ = &DataLines::plainLinePortable;
#if defined(__x86_64__)
    if (fastestKernelPath() == KernelPath::kVector) plainLine_ = &DataLines::plainLineAvx2;
#endif
  }
  return Outcome();
}

// Adds exactly one byte for each byte of the piece, so that next() can count the piece's size as
// its length.
void DataLines::keepCodePage(std::string_view piece, std::string* text) const {
  const std::size_t before = text->size();
  text->resize(before + piece.size());
  char* to = text->data() + before;
  for (const char byte : piece) *to++ = codePageText_[static_cast<unsigned char>(byte)];
}

namespace {

std::size_t utf8Characters(std::string_view piece) {
  Utf8Units units;
  std::size_t characters = 0;
  for (const char byte : piece) characters += units.begins(static_cast<unsigned char>(byte));
  return characters;
}

}  // namespace

// Adds exactly one byte for each character, and next() takes the growth of the text as the
// character count. A character's width is the distance between neighbouring starts: "aé" has
// widths 1 and 2 and is kept as "ax".
void DataLines::keepCharacters(std::string_view piece, std::string* text) {
  encoding::UnknownCharacters unknown;
  encoding::decodeUtf8(piece, &characters_, &unknown);
  if (characters_.byBytes) {
    text->append(characters_.text, characters_.characters);
    return;
  }
  for (std::size_t i = 0; i < characters_.characters; ++i) {
    const bool oneByte = characters_.starts[i + 1] - characters_.starts[i] == 1;
    text->push_back(oneByte ? characters_.text[characters_.starts[i]] : 'x');
  }
}

// Counted without a branch a byte, so the loop is vectorized.
void DataLines::countUnprintable(std::string_view piece) {
  // The counts run in locals and reach the tally once, after the loop. A zero byte counts both as
  // zero and as unprintable; a byte above 127 is not unprintable when the data is read as UTF-8 or
  // in a code page.
  unsigned zeros = 0, lineFeeds = 0, unprintable = 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const unsigned char byte = bytes[i];
    zeros += byte == 0;
    lineFeeds += byte == '\n';
    unprintable += (static_cast<unsigned char>(byte - 32) > 94) & (byte != '\t') & (byte != '\n') &
                   !((tally_.byCharacters || !tally_.codePage.empty()) && byte > 127);
  }
  tally_.zeroBytes += zeros;
  tally_.lineFeeds += lineFeeds;
  tally_.unprintable += unprintable;
}

// A line that runs on this far is no line of a record any definition file
// can describe; the bytes read so far tell what the file is instead (binary,
// LF line ends), or else that it has no CR for that long.
Outcome DataLines::lineTooLong(long number) const {
  // The line under way is not in tally_.lines yet. Without the corrected copy, a file whose first
  // line never ends would have 0 lines and be reported as empty.
  DataTally withThisLine = tally_;
  withThisLine.lines = number;
  HARVEL_LAYOUT_RETURN_IF_FAILED(checkLooksLikeText(name_, withThisLine));
  return Outcome::failure("line " + std::to_string(number) + " of the data file " + name_ + " runs on for more than " +
                          std::to_string(kMaxLineRead) + " bytes without a CR: no definition file can describe "
                          "a record that long");
}

bool DataLines::plainLinePortable(std::string_view* text) { return plainLineAhead<checker::firstCleaned>(text); }

#if defined(__x86_64__)
[[gnu::target("avx2")]] bool DataLines::plainLineAvx2(std::string_view* text) { return plainLineAhead<checker::firstCleanedAvx2>(text); }
#endif

Outcome DataLines::next(PhysicalLine* line, bool* got) {
  *got = nextPlain(line);
  // A refused plain line has taken nothing from the reader, so the reading by pieces below starts
  // at the same byte.
  if (*got) return Outcome();
  line->kept.clear();
  line->text = std::string_view();
  line->length = 0;
  InputReader& reader = *reader_;
  // The run's line reading reads on, from bytes of its own.
  ahead_ = std::string_view();
  line->roomAfter = false;
  for (;;) {
    std::string_view piece;
    const LineUnit unit = tally_.byCharacters ? LineUnit::kUtf8Character : LineUnit::kByte;
    Status read = reader.readLine(&scratch_, &piece, unit);
    if (read.is(code::kEndOfData)) break;  // a last line without its line end
    if (!read.ok()) {
      return Outcome::failure("cannot read the data file " + name_ + ": " + failureWords(read.code()));
    }
    // Counts pieces, where tally_.lines counts whole lines: a line of 600 bytes comes as 255, 255
    // and 90 and adds 3 here but 1 there.
    ++tally_.linesAsRead;
    // Mostly every byte is printable: one search tells, and the piece is
    // then kept as it is.
    const bool printable = checker::firstCleanedInBlock(piece.data(), piece.data() + piece.size()) == piece.data() + piece.size();
    if (!printable) countUnprintable(piece);
    tally_.bytes += piece.size();
    std::string& text = line->kept;
    const std::size_t before = text.size();
    // While a line goes on, its length grows by 255 a piece, so these tests keep 301 pieces,
    // exactly kMaxLineKept. Later pieces are still counted and tallied, but their text is dropped.
    if (tally_.byCharacters && line->length < kMaxLineKept) {
      keepCharacters(piece, &text);
    } else if (!tally_.codePage.empty() && line->length < kMaxLineKept) {
      keepCodePage(piece, &text);
    } else if (line->length < kMaxLineKept && printable) {
      text.append(piece);
    } else if (line->length < kMaxLineKept) {
      storeCleanLine(piece, cleaned_);
      text.append(cleaned_.view());
    }
    // Once the text is no longer kept it does not grow, so the characters of such a piece are
    // counted from its bytes instead.
    const std::size_t units = !tally_.byCharacters         ? piece.size()
                              : line->length < kMaxLineKept ? text.size() - before
                                                            : utf8Characters(piece);
    // Must come after the tests above, which all judge the length before this piece.
    line->length += static_cast<long>(units);
    *got = true;
    // A line of 32767 full pieces just meets the limit; the next piece that is not empty passes
    // it.
    if (line->length > kMaxLineRead) return lineTooLong(tally_.lines + 1);
    // Only a full piece goes on: the run's reader stopped at 255 bytes (or
    // characters).
    if (units < kMaxTextLength) break;
  }
  // The view is set only after the last append, since appending may move the string's storage.
  line->text = line->kept;
  if (*got) line->number = ++tally_.lines;
  if (view_) tally_.loneLineFeeds = view_->loneLineFeeds();
  return Outcome();
}

Outcome checkLooksLikeText(const std::string& name, const DataTally& tally) {
  if (tally.lines == 0) return Outcome::failure("the data file " + name + " is empty: there is nothing to go on");
  // A single zero byte is enough to refuse the file, while other unprintable bytes must exceed a
  // tenth: 10 of 100 pass, 11 do not. This comes before the LF test because binary data may hold
  // LF bytes too.
  if (tally.zeroBytes > 0 || tally.unprintable * 10 > tally.bytes) {
    return Outcome::failure("the data file " + name +
                            " looks binary or compressed (" + std::to_string(tally.zeroBytes) + " zero bytes, " +
                            std::to_string(tally.unprintable) + " of its " + std::to_string(tally.bytes) +
                            " bytes outside the printable range): it needs to be plain text");
  }
  // Refuses when LFs inside lines number more than half the lines: 1 in 2 lines passes, 2 in 3 do
  // not.
  if (tally.lineFeeds * 2 > static_cast<std::uint64_t>(tally.lines)) {
    return Outcome::failure("the data file " + name +
                            " has LF line ends, but harvel ends a line at CR and would read it as long lines of "
                            "255 bytes: convert it to CR LF first, for instance with unix2dos or "
                            "sed 's/$/\\r/' (without --line-ends cr it is read as harvel-batch reads it)");
  }
  return Outcome();
}

// openOn() sets at most one of byCharacters, likelyCodePage and codePage, so at most one of the
// first three notes is added; the note on lone LFs may join it.
void noteLoneLineFeeds(const std::string& name, const DataTally& tally, std::vector<std::string>* notes,
                       bool drafted) {
  if (tally.byCharacters) {
    notes->push_back(name + " is UTF-8 and was read by characters, as harvel-batch reads it: run the job with "
                     "harvel-batch, which keeps its letters (harvel counts bytes, and makes each letter of "
                     "more than one byte as many blanks)");
  }
  if (drafted && !tally.likelyCodePage.empty()) {
    notes->push_back("the bytes above 127 of " + name + " were read as blanks, as harvel reads them; they look like "
                     "a code page: give --encoding " + tally.likelyCodePage + " (or the one the file is in) to "
                     "draft its letters as text");
  }
  if (!tally.codePage.empty()) {
    notes->push_back(name + " was read in " + tally.codePage + ", one byte a column, its letters kept as text, as "
                     "harvel-batch --encoding " + tally.codePage + " reads it: run the job with it, which keeps "
                     "them (harvel makes each byte above 127 a blank)");
  }
  // The count stays 0 unless open() was asked to end lines at lone LFs.
  if (tally.loneLineFeeds > 0) {
    notes->push_back("lines of " + name + " end in LF alone (" + std::to_string(tally.loneLineFeeds) + " of the " +
                     std::to_string(tally.lines) + " read), read as line ends as harvel-batch reads them; harvel "
                     "itself ends a line only at CR: convert the file to CR LF for it (unix2dos, or sed 's/\\r*$/\\r/'), or run "
                     "the job with harvel-batch");
  }
}

}  // namespace harvel::layout
