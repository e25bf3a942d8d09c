// Where harvel-batch cuts one big regular data file into pieces that worker
// threads run at once, each piece read as a file of its own, with exactly
// the records the one-thread reading makes of the whole file.
//
// The line rules are not local (a CR after an LF of the same line is an
// ordinary byte, a line is cut after 255 bytes, records are counted in lines
// from the file's start), so a piece starts only where the reading surely
// starts a record:
//  - A sure line start is the first byte that is not an LF after a sure CR:
//    one that stands first in the file or whose byte before is not an LF.
//    Such a CR ends a line however that line began: the byte before it is
//    a byte of its own line that is not an LF, or the CR starts a line
//    (after a line ended by CR, or after one cut at 255 bytes). Either way
//    the reading takes the LFs after it and starts the next line there.
//  - With one line to a record every sure line start starts a record. With
//    more, the lines the reading makes between one sure line start and the
//    next, counted for every piece at once, give in their sums the lines
//    before each piece, and so the piece's first line that starts a record.
// A piece whose bytes hold no sure line start joins the piece before it.
//
// Where a lone LF ends a line too (line_feed_view.h, which shows it as CR
// LF), every CR and every LF ends a line, so a line surely starts after an
// LF, and after a CR that no LF follows.
#ifndef HARVEL_BATCH_CHUNK_PLAN_H_
#define HARVEL_BATCH_CHUNK_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/files/file_system.h"
#include "textio/files/status.h"

namespace harvel::batch {

// No such place in the file.
inline constexpr std::uint64_t kNowhere = UINT64_MAX;

enum class LineEnds {
  kAtCr,         // a CR ends a line, with the LFs after it, as the run reads
  kAlsoAtLoneLf, // an LF without a CR before it ends one too
};

// The first sure line start after a line end at `from` or later and before
// `limit`, in the file of `length` bytes read through `files`; kNowhere when
// there is none. The line feeds after a sure CR are followed to their end,
// past `limit` if need be, so the start may lie at `length`.
Status findSureLineStart(FileSystem& files, int handle, std::uint64_t length, LineEnds ends, std::uint64_t from,
                         std::uint64_t limit, std::string* scratch, std::uint64_t* start);

// The lines the reading makes of the bytes from one line start on, up to
// the next sure line start or the data end.
struct PieceLines {
  std::uint64_t lines = 0;
  // Where the first lines start, as file offsets, as many as were asked for.
  std::vector<std::uint64_t> starts;
  bool dataEnds = false;  // a byte 26 ends the data among the bytes
};

// Counts the lines of `bytes`, which start a line and end where a line
// starts or the data ends, and whose first byte is at `offset`; a byte 26
// ends them.
void countLines(std::string_view bytes, std::uint64_t offset, LineEnds ends, std::size_t startsWanted,
                PieceLines* lines);

// The same for the bytes [start, end) of the file, read into `scratch`.
Status countLinesOf(FileSystem& files, int handle, std::uint64_t start, std::uint64_t end, LineEnds ends,
                    std::size_t startsWanted, std::string* scratch, PieceLines* lines);

// Where the pieces start, the first at 0, from the sure line starts (0 first,
// then rising, each below the data's length) and, for records of more than
// one line, the lines counted from each to the next. A piece starts at its
// first line that starts a record; one with none joins the piece before, as
// do the pieces after a byte 26 and a last piece that holds no whole record
// (its short record shows lines of the record before it).
std::vector<std::uint64_t> pieceStarts(int linesPerRecord, const std::vector<std::uint64_t>& lineStarts,
                                       const std::vector<PieceLines>& counts);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_CHUNK_PLAN_H_
