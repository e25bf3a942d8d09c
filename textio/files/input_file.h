// The reading state of an open input file, private to the file layer (the
// open-file table in text_file.cc and the readers in item_reader.cc); every
// other part of the system reads through item_reader.h. Bytes are delivered
// from the file's read-ahead block; the data end is the file's length taken
// at open, or the first byte 26 before it.
#ifndef HARVEL_TEXTIO_FILES_INPUT_FILE_H_
#define HARVEL_TEXTIO_FILES_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "textio/files/file_system.h"
#include "textio/files/item_reader.h"
#include "textio/files/status.h"

namespace harvel {

struct InputFile {
  // The file's system and handle, as its open-file entry holds them.
  FileSystem* fileSystem = nullptr;
  int handle = -1;
  std::uint64_t length = 0;   // taken at open
  std::uint64_t dataEnd = 0;  // the length, or the first byte 26 found so far
  std::uint64_t position = 0; // the next byte to be delivered

  // The read-ahead block: bytes [blockStart, blockStart + blockSize) of the
  // file, in an allocation of blockCapacity + kInputReadRoom bytes.
  std::unique_ptr<char[]> block;
  std::size_t blockCapacity = 0;
  std::uint64_t blockStart = 0;
  std::size_t blockSize = 0;
};

// The open input file under a number: 52 when it is not open, 54 when it is
// an output file.
Status findInputFile(int fileNumber, InputFile** file);

// Reads the block holding `offset` (which lies before the data end). A byte
// 26 in it moves the data end there; a failed read leaves no block.
Status loadInputBlock(InputFile& file, std::uint64_t offset);

// The bytes of the data from `offset` on that are in memory: at least one
// unless `offset` is at the data end, where `bytes` is empty.
inline Status inputBytesAt(InputFile& file, std::uint64_t offset, std::string_view* bytes) {
  if (offset >= file.dataEnd) {
    *bytes = std::string_view();
    return Status();
  }
  if (offset < file.blockStart || offset >= file.blockStart + file.blockSize) {
    HARVEL_RETURN_IF_FAILED(loadInputBlock(file, offset));
    if (offset >= file.dataEnd) {  // the file was shorter than at open
      *bytes = std::string_view();
      return Status();
    }
  }
  std::uint64_t end = file.blockStart + file.blockSize;
  if (end > file.dataEnd) end = file.dataEnd;
  std::size_t skip = static_cast<std::size_t>(offset - file.blockStart);
  *bytes = std::string_view(file.block.get() + skip, static_cast<std::size_t>(end - offset));
  return Status();
}

}  // namespace harvel

#endif  // HARVEL_TEXTIO_FILES_INPUT_FILE_H_
