// Disk blocks reserved ahead of an output file's writes. A file system that
// allocates blocks as the bytes reach it (ext4's delayed allocation) spends
// a large share of a fast copy finding them one by one; blocks reserved in
// large runs before the writes that fill them are found at once. The file's
// length is never changed by a reservation, only by the writes, and the
// blocks left over past its end are given back when the file is closed or
// the program ends by a signal.
#ifndef HARVEL_TEXTIO_FILES_BLOCK_RESERVATION_H_
#define HARVEL_TEXTIO_FILES_BLOCK_RESERVATION_H_

#include <cstddef>
#include <cstdint>

namespace harvel {

// The first reservation of an output, and the most any one reaches: each
// doubles the one before.
inline constexpr std::uint64_t kFirstReservation = 8 * 1024 * 1024;
inline constexpr std::uint64_t kLargestReservation = 64 * 1024 * 1024;

// Reserves the blocks of the `size` bytes from where `descriptor` stands,
// the file's length kept. False where nothing was reserved: not a regular
// file, a file system without reservations, no room left on the disk.
bool reserveBlocksAhead(int descriptor, std::uint64_t size);

// Gives back the blocks past the end of the file of `descriptor`, its
// length kept as it is. Only async-signal-safe calls: a handler of a
// terminating signal may call it. Returns 0 or the error number.
int giveBackBlocksPastEnd(int descriptor);

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_BLOCK_RESERVATION_H_
