// Lone line feeds shown as CR LF: the bytes of a file whose lines end in LF
// alone (or in a mix of LF, CR LF and CR) turned into what the line reading
// of item_reader.h ends lines at, CR, without changing anything else. An LF
// right after a CR is left as it is, so a CR LF file comes out unchanged;
// every other LF becomes CR LF. After a byte 26 (the data end) the bytes go
// through unchanged and uncounted: the reading never gets past it.
//
// The bytes come in pieces (reads of a file, the arrivals of a stream), and
// a line end may fall across two of them: the carry holds what one piece
// leaves to the next.
#ifndef HARVEL_TEXTIO_FILES_LONE_LINE_FEEDS_H_
#define HARVEL_TEXTIO_FILES_LONE_LINE_FEEDS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace harvel {

struct LoneLineFeedCarry {
  bool afterCr = false;        // the last byte taken was a CR
  bool lineFeedOwed = false;   // the CR of a lone LF is given, the LF itself not yet
  bool pastDataEnd = false;    // a byte 26 has been taken
};

struct LoneLineFeedStep {
  std::size_t taken = 0;       // bytes of the piece used
  std::size_t given = 0;       // bytes put out
  std::uint64_t loneLineFeeds = 0;  // lone LFs met, each counted once
};

// Puts out as much of `piece` as `room` bytes hold, shown as above. Less of
// the piece is taken only when the room is full; a lone LF that does not
// fit whole gives its CR now and its LF at the next call.
LoneLineFeedStep showLoneLineFeeds(std::string_view piece, char* out, std::size_t room,
                                   LoneLineFeedCarry* carry);

// Where `piece` stops being shown as it is: the offset of its first lone LF
// (an LF whose byte before is no CR; before the piece's first byte, a CR
// when `afterCr`) or its first byte 26, whichever comes first; the piece's
// size when it holds neither. A CR LF file passes whole, in many bytes an
// instruction where the processor has vectors.
std::size_t firstLoneLineFeedOrDataEnd(std::string_view piece, bool afterCr);
// The same for the first lone LF alone, for a reader that finds the data
// end itself and reads no further.
std::size_t firstLoneLineFeed(std::string_view piece, bool afterCr);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_LONE_LINE_FEEDS_H_
