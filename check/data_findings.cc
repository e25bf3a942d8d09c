// The Data part of the report: the line ends, the lengths of the lines and
// how the run reads them, the bytes it turns into blanks, where the data
// ends, and the records it finds.
#include <algorithm>
#include <string>
#include <vector>

#include "check/checked_job.h"
#include "encoding/detection.h"
#include "textio/files/item_reader.h"
#include "textio/files/words.h"

namespace harvel::checker {
namespace {

// Held in 64 bits so that std::min and the products below work in the same type as the byte counts
// of the scan.
constexpr std::uint64_t kLineLength = kMaxTextLength;

// "line 4", "lines 4, 9 and 12", "lines 4, 9, 12, ..."
std::string linesWords(const ByteCensus& census) {
  const std::vector<std::uint64_t>& lines = census.firstLines;
  if (lines.empty()) return {};
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The "and" before the last number is kept for a complete list, since otherwise the "and N
    // more" added after the loop closes it.
    if (i > 0) text += i + 1 == lines.size() && census.lineCount <= lines.size() ? " and " : ", ";
    text += std::to_string(lines[i]);
  }
  if (census.lineCount > lines.size()) text += " and " + std::to_string(census.lineCount - lines.size()) + " more";
  return text;
}

// The pieces a CR-ended line of `length` bytes is read as.
std::string piecesWords(std::uint64_t length) {
  const std::uint64_t reads = linesReadOf(length);
  std::string text;
  for (std::uint64_t k = 0; k < reads; ++k) {
    // A length of 600 read as three lines gives 255, 255 and 90; 510 read as three gives 255, 255
    // and 0, told as an empty line. The subtraction is unsigned, so it holds only while the reads
    // number at most length / 255 + 1.
    const std::uint64_t piece = std::min(kLineLength, length - k * kLineLength);
    text += k == 0 ? "" : k + 1 == reads ? " and " : ", ";
    text += piece == 0 ? "an empty line" : std::to_string(piece);
  }
  return "each is read as " + std::to_string(reads) + " lines of " + text;
}

// What the first bytes say the file is when it is no text at all, and what
// to do about it; empty when they say nothing.
struct FileKind {
  std::string what, toDo;
};

FileKind kindOfFile(const std::string& head) {
  // A head shorter than the magic compares unequal, and an empty head is a valid start for compare
  // at position 0, so a file of a few bytes needs no length test.
  auto starts = [&](std::string_view magic) { return head.compare(0, magic.size(), magic) == 0; };
  if (starts("\x1f\x8b")) return {"gzip-compressed", "decompress it first: gunzip"};
  if (starts("BZh")) return {"bzip2-compressed", "decompress it first: bunzip2"};
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // 7 would join \xfd. The E of ELF below is a hex digit too.
  if (starts("\xfd" "7zXZ")) return {"xz-compressed", "decompress it first: unxz"};
  if (starts("\x28\xb5\x2f\xfd")) return {"zstd-compressed", "decompress it first: unzstd"};
  if (starts("PK\x03\x04")) return {"a zip archive (or a spreadsheet)", "unpack it, or save the sheet as text"};
  if (starts("%PDF")) return {"a PDF document", "save it as plain text first"};
  if (starts("\x7f" "ELF")) return {"a program", "name the data file of the job"};
  // An empty `what` is the sign kind() tests for a file whose first bytes match none of the marks.
  return {};
}

class DataReport {
 public:
  DataReport(const CheckedJob& job, Report& report)
      : job_(job), report_(report), scan_(job.scan), census_(job.census), file_(job.dataFile) {}

  void run() {
    report_.heading("Data (" + file_ + ")");
    // Without a complete scan the counts and lengths would describe just a part of the file, so
    // nothing is drawn from them.
    if (!job_.scanned) {
      report_.finding(Severity::kProblem, file_, "the file could not be read to its end");
      return;
    }
    // Returning here keeps the steps below from telling of line ends and records in a file that
    // has no bytes.
    if (scan_.length == 0) {
      report_.finding(Severity::kProblem, file_, "the file is empty: the output will be empty");
      return;
    }
    kind();
    lineEnds();
    lengths();
    bytes();
    dataEnd();
    firstLine();
    records();
    quotes();
  }

 private:
  std::string at(std::uint64_t line) const { return lineOfFile(file_, static_cast<int>(line)); }

  // A known file mark takes precedence over the bytes 0: a compressed file usually holds those as
  // well, and one finding naming its kind is of more use than two. The byte order mark is tested
  // apart from both.
  void kind() {
    const FileKind kind = kindOfFile(scan_.head);
    if (!kind.what.empty()) {
      report_.finding(Severity::kProblem, file_, "the file is " + kind.what + ", not text", kind.toDo);
    } else if (scan_.nuls.count > 0) {
      // As wherever a finding is placed by firstLines.front(), this relies on the census naming at
      // least one line as soon as its count is above 0.
      report_.finding(Severity::kProblem, at(scan_.nuls.firstLines.front()),
                      "the file holds " + plural(scan_.nuls.count, "byte 0", "bytes 0") +
                          ": it looks like a binary file, not text; each such byte becomes a blank");
    }
    if (scan_.head.compare(0, 3, "\xef\xbb\xbf") == 0) {
      report_.finding(Severity::kProblem, at(1),
                      "the file begins with a UTF-8 byte order mark: line 1 is read with three blanks in front, "
                      "which shifts its columns");
    }
  }

  void lineEnds() {
    std::vector<std::string> kinds;
    // Read as harvel-batch reads, a lone LF came as a CR LF.
    const std::uint64_t loneRead = job_.loneLineFeeds;
    // The scan saw the converted data, so its CR LF count includes the lone LFs: 100 counted with
    // 40 lone ones read as line ends means 60 real CR LFs in the file. The min keeps the unsigned
    // difference from wrapping below zero.
    const std::uint64_t crLf = scan_.crLf - std::min<std::uint64_t>(scan_.crLf, loneRead);
    if (crLf > 0) kinds.push_back(plural(crLf, "CR LF", "CR LF"));
    if (scan_.crAlone > 0) kinds.push_back(plural(scan_.crAlone, "CR alone", "CR alone"));
    if (scan_.lfAlone > 0) kinds.push_back(plural(scan_.lfAlone, "LF alone", "LF alone"));
    if (loneRead > 0) kinds.push_back(plural(loneRead, "LF alone", "LF alone") + " read as line ends, as harvel-batch reads them");
    std::string text = "line ends: ";
    if (kinds.empty()) {
      // The length given is dataEnd, not the file's size, so a byte 26 and what follows it are
      // left out.
      text += "none (the file is one line of " + std::to_string(scan_.dataEnd) + " bytes)";
    } else {
      for (std::size_t i = 0; i < kinds.size(); ++i) text += (i > 0 ? ", " : "") + kinds[i];
    }
    report_.line(text + "; " + plural(scan_.lines, "line", "lines") + " in all");
    if (scan_.lfAlone > 0) {
      // No CR before or without an LF means that LF alone ends the lines throughout, and the
      // finding can then speak of the whole file rather than of some lines.
      const bool all = scan_.crLf == 0 && scan_.crAlone == 0;
      // The sed pattern replaces any run of CRs at the end of a line, even an empty one, by a
      // single CR. In a file of mixed line ends the lines already ending in CR LF therefore stay
      // as they are.
      report_.finding(Severity::kProblem, file_,
                      std::string(all ? "the lines end in LF alone (as Linux writes them)" : "some lines end in LF alone") +
                          ": the run ends a line only at CR, so an LF is an ordinary byte (it becomes a blank) and "
                          "those lines are read together, cut into lines of 255 bytes",
                      "convert the line ends to CR LF first: sed -i 's/\\r*$/\\r/' '" + file_ +
                          "' (or unix2dos '" + file_ + "'); or run the job with harvel-batch, which reads the "
                          "file as it is, a line ending at LF, CR LF or CR (harvel-batch --line-ends cr reads "
                          "as the run does)");
    }
  }

  void lengths() {
    // With no lines counted, shortest and longest describe nothing.
    if (scan_.lines == 0) return;
    if (scan_.shortest == scan_.longest) {
      report_.line("every line is " + plural(scan_.longest, "byte", "bytes") + " long");
    } else {
      report_.line("lines are " + std::to_string(scan_.shortest) + " to " + std::to_string(scan_.longest) +
                   " bytes long (the longest is line " + std::to_string(scan_.longestLine) + ")");
    }
    // Lines ended by LF alone are read together: their finding says so.
    if (scan_.lfAlone > 0) return;
    longLines();
    linesOf255();
  }

  // Whether every record as read begins at a line an editor shows: the
  // definitions count a record's lines as they are read, as harvel-fld
  // counts them.
  bool recordsFitLines() const { return job_.definitions->linesPerRecord > 0 && scan_.splitRecords.count == 0; }

  void longLines() {
    if (scan_.over255.count == 0) return;
    // When all lines have one length, a single account of the pieces holds for the whole file and
    // the finding is placed on the file; otherwise it names the lines and is placed on the first
    // of them.
    const bool even = scan_.shortest == scan_.longest;
    std::string how;
    if (even) {
      const std::uint64_t l = scan_.longest;
      how = "lines are " + std::to_string(l) + " bytes: " + piecesWords(l);
      if (l <= 2 * kLineLength) {
        how += "; columns 256-" + std::to_string(l) + " are line 2, columns 1-" + std::to_string(l - kLineLength);
      }
    } else {
      how = plural(scan_.over255.count, "line is", "lines are") + " longer than 255 bytes (" +
            linesWords(scan_.over255) + "): each is read as several lines of at most 255 bytes, column c > 255 "
            "being column c-255 of the next";
    }
    // Long lines do no harm to a layout that already counts the pieces: if no record begins inside
    // a line, this is a note and not a problem.
    if (recordsFitLines()) {
      report_.finding(Severity::kNote, even ? file_ : at(scan_.over255.firstLines.front()),
                      how + "; the definitions count a record's lines as read");
      return;
    }
    const long perRecord = job_.definitions->linesPerRecord;
    report_.finding(Severity::kProblem, even ? file_ : at(scan_.over255.firstLines.front()),
                    how + (even ? "; the definitions make a record " + plural(perRecord, "line", "lines") +
                                      " as read, which does not fit"
                                : "; lines of different lengths are read as different numbers of lines, so "
                                  "records drift out of step"),
                    "count a record's lines as they are read, and write a column c > 255 as column c-255 of the "
                    "next line");
  }

  // The line end after a line of 255 bytes, or a multiple, is read as an
  // empty line.
  void linesOf255() {
    // When every line has the same length above 255, longLines has already spelled out the pieces,
    // the empty one included. Lines all exactly 255 bytes long are not over 255 and are still told
    // here.
    if (scan_.multipleOf255.count == 0 || (scan_.shortest == scan_.longest && scan_.over255.count > 0)) return;
    const std::string what = plural(scan_.multipleOf255.count, "line is", "lines are") +
                             " exactly 255 bytes long or a multiple of it (" + linesWords(scan_.multipleOf255) +
                             "): the reading stops after 255 bytes and the line end that follows is read as an "
                             "empty line";
    const std::string where = at(scan_.multipleOf255.firstLines.front());
    // The same distinction as in longLines: an empty line that the definitions count keeps the
    // records in step and is only worth a note.
    if (recordsFitLines()) {
      report_.finding(Severity::kNote, where, what + ", which the definitions count in the record");
      return;
    }
    report_.finding(Severity::kProblem, where, what + ", one line more than you see",
                    "make such lines one byte shorter or longer, or count the empty line in the record");
  }

  void bytes() {
    if (scan_.tabs.count > 0) {
      report_.finding(Severity::kProblem, at(scan_.tabs.firstLines.front()),
                      plural(scan_.tabs.count, "TAB", "TABs") + " (" + linesWords(scan_.tabs) +
                          "): each becomes one blank, and columns are counted in bytes, not at the tab stops an "
                          "editor shows",
                      "expand the TABs first: expand -t 8 '" + file_ + "' > new-file (then convert its line ends)");
    }
    encodingFound();
    // One sequence that is not UTF-8 is enough to send the whole file to the branch for one-byte
    // character sets. Every byte of a longer UTF-8 character is above 127, so the census of high
    // bytes can supply the lines here.
    if (scan_.utf8Characters > 0 && scan_.notUtf8 == 0) {
      report_.finding(Severity::kProblem, at(scan_.high.firstLines.front()),
                      plural(scan_.utf8Characters, "character looks", "characters look") +
                          " like UTF-8 (" + linesWords(scan_.high) +
                          "): each is 2 to 4 bytes and becomes as many blanks, so every later column of its line "
                          "moves right by one for each extra byte (" +
                          std::to_string(scan_.utf8ExtraBytes) + " in all)",
                      "read it by characters, every letter kept: harvel-batch finds UTF-8 by itself "
                      "(--encoding utf-8); or convert it for harvel, for instance iconv -f UTF-8 -t "
                      "ISO-8859-1//TRANSLIT '" + file_ + "' > new-file, and those letters become blanks");
    } else if (scan_.high.count > 0) {
      // This is only a note because one byte becomes one blank and no column moves. A guess
      // without an option leaves the advice empty, as there is nothing to tell harvel-batch.
      const encoding::Guess found = scan_.encoding.guess();
      report_.finding(Severity::kNote, at(scan_.high.firstLines.front()),
                      plural(scan_.high.count, "byte", "bytes") + " above 127 (" + linesWords(scan_.high) +
                          ", letters of a one-byte character set) become blanks, one column each",
                      found.option[0] == '\0' ? std::string()
                                               : "keep the letters: harvel-batch " + readingOption(found) +
                                                     " reads them as " + found.name);
    }
    if (scan_.controls.count > 0) {
      report_.finding(Severity::kNote, at(scan_.controls.firstLines.front()),
                      plural(scan_.controls.count, "control byte", "control bytes") + " (" +
                          linesWords(scan_.controls) + ", form feeds and the like) become blanks");
    }
  }

  // The option of harvel-batch that reads data found to be `found`.
  std::string readingOption(const encoding::Guess& found) const {
    std::string option = std::string("--encoding ") + found.option;
    // EBCDIC comes in records of a fixed length without line ends.
    if (found.found == encoding::Found::kEbcdic && scan_.crLf + scan_.crAlone + scan_.lfAlone == 0) {
      // N is left for the user to fill in: without line ends, the scan has no record length to
      // offer.
      option += " --record-length N (N the bytes of a record)";
    }
    return option;
  }

  // What the bytes are, as harvel-batch --encoding names them.
  void encodingFound() {
    const encoding::EncodingScan& found = scan_.encoding;
    // The guess is told as a plain line, not as a finding; what the bytes mean for the columns is
    // left to bytes(). Each case returns and there is no default, so a kind added to Found needs a
    // case here or goes untold.
    const encoding::Guess guess = found.guess();
    switch (guess.found) {
      case encoding::Found::kAscii:
        report_.line("encoding: ASCII");
        return;
      case encoding::Found::kUtf8:
        report_.line("encoding: UTF-8, " +
                     plural(static_cast<long long>(found.multibyteCharacters()), "character", "characters") +
                     " of more than one byte; harvel-batch reads it by characters (" + readingOption(guess) +
                     ", found by its default)");
        return;
      case encoding::Found::kCodePage:
      case encoding::Found::kEbcdic:
        report_.line(std::string("encoding: likely ") + guess.name + ", from where its " +
                     plural(static_cast<long long>(found.bytesAbove127()), "byte", "bytes") +
                     " above 127 fall; harvel-batch " + readingOption(guess) + " reads it");
        return;
    }
  }

  void dataEnd() {
    if (scan_.dataEnd >= scan_.length) return;
    // dataEnd is the offset of the byte 26 counted from 0, so in a file of 1000 bytes with dataEnd
    // 989 the mark is byte 990 and 10 bytes follow it. The test above keeps the difference from
    // going below zero.
    const std::uint64_t after = scan_.length - scan_.dataEnd - 1;
    // A byte 26 at the very end is the old DOS end-of-file mark and costs no data, hence a note.
    if (after == 0) {
      report_.finding(Severity::kNote, at(scan_.ctrlZLine), "the file ends with a byte 26 (Ctrl-Z), which is not read");
      return;
    }
    report_.finding(Severity::kProblem, at(scan_.ctrlZLine),
                    "a byte 26 (Ctrl-Z) at byte " + std::to_string(scan_.dataEnd + 1) +
                        " ends the data there: the " + plural(after, "byte", "bytes") + " after it are never read",
                    "remove the byte 26: tr -d '\\032' < '" + file_ + "' > new-file");
  }

  // A first line unlike all the others: perhaps a header line of column names.
  void firstLine() {
    // Under four lines there is hardly a usual length to speak of, and in records of several lines
    // the first line may rightly differ from the rest.
    if (scan_.lines < 4 || job_.definitions->linesPerRecord != 1) return;
    std::uint64_t usualCount = 0;
    const std::uint64_t usual = scan_.usualLength(&usualCount);
    // The added 1 stands for the first line itself, the exception looked for. Among 20 lines the
    // bound is 18, so at least 17 must share the usual length; below that, the lengths vary too
    // much for an odd first line to mean anything.
    if (usualCount + 1 < scan_.lines * 9 / 10 || scan_.firstLineLength == usual) return;
    report_.finding(Severity::kProblem, at(1),
                    "line 1 is " + plural(scan_.firstLineLength, "byte", "bytes") + " long, while the other lines "
                    "are mostly " + std::to_string(usual) + ": a header line? It is cut like every record",
                    "remove it if it is no record: tail -n +2 '" + file_ + "' > new-file");
  }

  void records() {
    if (!job_.counted) {
      report_.finding(Severity::kProblem, file_, "the file could not be read as records to its end");
      return;
    }
    const int perRecord = job_.definitions->linesPerRecord;
    // Without a positive line count from the definitions there are no records to speak of, nor a
    // divisor for whole ones.
    if (perRecord <= 0) return;
    std::string text = plural(census_.linesRead, "line", "lines") + " as read, " +
                       plural(static_cast<std::uint64_t>(census_.records), "record", "records");
    if (census_.lastIsShort) {
      text += ", the last one short: only " + plural(static_cast<std::uint64_t>(census_.shortLines), "line", "lines") +
              " of " + std::to_string(perRecord) + "; it is written, its other lines showing the record before";
    } else if (census_.unwrittenLines > 0) {
      text += "; then " + plural(static_cast<std::uint64_t>(census_.unwrittenLines), "line is", "lines are") +
              " left over, too few to reach line " + std::to_string(job_.definitions->firstUsedLine) +
              ", and not written";
    }
    report_.line(text);
    // Data without a record gets this finding alone, even when lines are left over, since the
    // empty output is the graver news.
    if (census_.records == 0) {
      report_.finding(Severity::kProblem, file_, "the data holds no record: the output will be empty");
    } else if (census_.lastIsShort || census_.unwrittenLines > 0) {
      report_.finding(Severity::kProblem, file_,
                      "the lines as read (" + std::to_string(census_.linesRead) + ") are not a whole number of " +
                          std::to_string(perRecord) + "-line records: records may be out of step",
                      "check the record's line count in the definitions against the data");
    }
  }

  void quotes() {
    for (std::size_t i = 0; i < census_.quotedTexts.size(); ++i) {
      const long count = census_.quotedTexts[i];
      // The two vectors run in parallel by field, index 0 being field 1. Without a quoted text,
      // firstQuotedRecord has no record to name, so the field is passed over.
      if (count == 0) continue;
      report_.finding(Severity::kProblem, fieldPlace(job_, static_cast<int>(i + 1)),
                      "its text holds a double quote in " + plural(static_cast<std::uint64_t>(count), "record", "records") +
                          " (the first is record " + std::to_string(census_.firstQuotedRecord[i]) +
                          "); it is written as it is, and CSV readers misread a quote inside a field",
                      "take the quote out of the field's columns, or clean the output before reading it as CSV");
    }
  }

  // All members are references into the caller's job and report, so neither may go away while the
  // object is in use, and nothing of the scan is copied.
  const CheckedJob& job_;
  Report& report_;
  const DataScan& scan_;
  const RecordCensus& census_;
  const std::string& file_;
};

}  // namespace

// The object lives just for this statement, within the lifetime of both arguments.
void reportData(const CheckedJob& job, Report& report) { DataReport(job, report).run(); }

}  // namespace harvel::checker
