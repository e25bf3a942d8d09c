/*
 * Turns either the text of --record-length or the data file itself into one length for each
 * physical line of a record. Parsing works on the text alone. Measuring streams the file once into
 * LengthsSeen, which keeps just the extremes of each place in the record, and settles them after
 * the last line is in. Bad input comes back as a failed Outcome, and `lengths` may then hold the
 * entries settled before it.
 */
#include "layout/record_lengths.h"

#include <algorithm>

#include "layout/data_lines.h"
#include "layout_table/definition_writer.h"
#include "textio/files/file_system.h"
#include "textio/files/text_length.h"
#include "textio/files/words.h"

namespace harvel::layout {

Outcome parseRecordLengths(const std::string& text, int lines, std::vector<long>* lengths) {
  lengths->clear();
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    const std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // Nine digits at most keep std::stol within even a 32-bit long. An empty part fails too, so
    // "400,,80" and "400," are refused, as are signs and blanks; 0 passes.
    const bool digits = !part.empty() && part.size() <= 9 &&
                        std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return Outcome::failure("--record-length takes whole numbers, not " + quoted(part));
    lengths->push_back(std::stol(part));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (lengths->size() == 1) {
    lengths->assign(lines, lengths->front());
  } else if (lengths->size() != static_cast<std::size_t>(lines)) {
    return Outcome::failure("--record-length gives " + std::to_string(lengths->size()) +
                            " lengths, but the record has " + std::to_string(lines) + " lines");
  }
  return Outcome();
}

Outcome LengthsSeen::settle(const std::string& dataName, std::vector<long>* lengths,
                            std::vector<std::string>* notes) const {
  const int lines = static_cast<int>(seen_.size());
  lengths->clear();
  for (int j = 0; j < lines; ++j) {
    const Seen& s = seen_[j];
    const std::string which = lines > 1 ? "line " + std::to_string(j + 1) + " of the records" : "the lines";
    // An empty line has length 0, so a negative longest means that no line fell at this place, as
    // when the data has two lines and a record three.
    if (s.longest < 0) {
      return Outcome::failure("the data file " + dataName + " holds no complete record of " +
                              std::to_string(lines) + " lines");
    }
    // Comparing the two extremes covers the lengths between them as long as readsOfLine never
    // falls while the length grows.
    if (readsOfLine(s.shortest) != readsOfLine(s.longest)) {
      return Outcome::failure("the data file's lines do not all have one length: line " +
                              std::to_string(s.shortestAt) + " has " + std::to_string(s.shortest) +
                              " bytes and line " + std::to_string(s.longestAt) + " has " +
                              std::to_string(s.longest) + ", which harvel reads as " +
                              std::to_string(readsOfLine(s.shortest)) + " and " +
                              std::to_string(readsOfLine(s.longest)) +
                              " lines of at most 255 bytes, so no one definition file fits " + which);
    }
    // Lines shorter than a piece are read alike whatever their length; only
    // for one-line records is a difference worth a word.
    if (s.shortest != s.longest && (lines == 1 || s.longest >= static_cast<long>(kMaxTextLength))) {
      notes->push_back(which + " of the data have from " + std::to_string(s.shortest) + " to " +
                       std::to_string(s.longest) + " bytes (line " + std::to_string(s.shortestAt) +
                       " is the shortest); harvel reads them alike, and the record length is taken as " +
                       std::to_string(s.longest));
    }
    lengths->push_back(s.longest);
  }
  return Outcome();
}

Outcome measureRecordLengths(const std::string& dataName, int lines, std::vector<long>* lengths,
                             std::vector<std::string>* notes, SeparatorUse* separators, bool loneLineFeedsEndLines,
                             const encoding::DataEncoding& reading) {
  DataLines data;
  HARVEL_LAYOUT_RETURN_IF_FAILED(data.open(systemFileSystem(), dataName, loneLineFeedsEndLines, reading));
  LengthsSeen seen(lines);
  PhysicalLine line;
  for (;;) {
    bool got = false;
    HARVEL_LAYOUT_RETURN_IF_FAILED(data.next(&line, &got));
    if (!got) break;
    seen.add(line.number, line.length);
    // `separators` works out the place from its own line count, so it must be built with the same
    // `lines`.
    if (separators != nullptr) separators->add(line.number, line.text);
  }
  // The tally covers the whole file only after the loop. Checking it before settling reports a
  // file that is not text as such, not as one of uneven lengths.
  HARVEL_LAYOUT_RETURN_IF_FAILED(checkLooksLikeText(dataName, data.tally()));
  noteLoneLineFeeds(dataName, data.tally(), notes);
  return seen.settle(dataName, lengths, notes);
}

}  // namespace harvel::layout
