// Items and lines of an input file. Every read works on a cursor of its own
// and moves the file's reading position only when it succeeds, so a read
// that fails takes nothing from the file.
#include "textio/files/item_reader.h"

#include <cstdint>
#include <cstring>

#include "textio/files/failure_codes.h"
#include "textio/files/input_file.h"
#include "textio/files/text_input.h"
#include "textio/files/utf8_units.h"

namespace harvel {

namespace {

constexpr int kEnd = -1;  // no byte: the data end
constexpr int kLf = 10;
constexpr int kCr = 13;
constexpr int kBlank = 32;
constexpr int kTab = 9;
constexpr int kComma = 44;
constexpr int kQuote = 34;

constexpr std::size_t kMaxLength = kMaxTextLength;
// The most bytes a line of kMaxLength UTF-8 characters can hold.
constexpr std::size_t kMaxUtf8Bytes = 4 * kMaxLength;

// The characters of `bytes`, cut as utf8_units.h cuts them.
std::size_t utf8CharactersIn(const char* bytes, std::size_t size) {
  Utf8Units units;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < size; ++i) characters += units.begins(static_cast<unsigned char>(bytes[i]));
  return characters;
}

class Cursor {
 public:
  explicit Cursor(InputFile& file) : file_(file), position_(file.position) {}

  // The bytes in memory from the cursor on; empty only at the data end.
  Status available(std::string_view* bytes) {
    if (next_ == end_) HARVEL_RETURN_IF_FAILED(refill());
    *bytes = std::string_view(next_, static_cast<std::size_t>(end_ - next_));
    return Status();
  }

  // The next byte, or kEnd.
  Status peek(int* byte) {
    if (next_ == end_) HARVEL_RETURN_IF_FAILED(refill());
    *byte = next_ == end_ ? kEnd : static_cast<unsigned char>(*next_);
    return Status();
  }

  // Takes bytes that peek or available has shown.
  void take(std::size_t count = 1) {
    next_ += count;
    position_ += count;
  }

  // The read succeeded: the file goes on after what it took.
  void commit() { file_.position = position_; }

  // Whether the bytes shown so far end where the bytes in memory do, with
  // the data end not known to be there: the next byte may be long in coming.
  bool atEndOfMemory() const {
    return next_ == end_ && position_ < file_.dataEnd && position_ >= file_.blockStart + file_.blockSize;
  }

 private:
  Status refill() {
    std::string_view bytes;
    HARVEL_RETURN_IF_FAILED(inputBytesAt(file_, position_, &bytes));
    next_ = bytes.data();
    end_ = bytes.data() + bytes.size();
    return Status();
  }

  InputFile& file_;
  std::uint64_t position_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
};

Status takeLineFeeds(Cursor& cursor) {
  for (;;) {
    int byte;
    HARVEL_RETURN_IF_FAILED(cursor.peek(&byte));
    if (byte != kLf) return Status();
    cursor.take();
  }
}

}  // namespace

// A stream's line that ended at CR has its line feeds taken by the next read
// when they are not in memory yet: the line is delivered at once, not when
// the byte after it arrives (a feed that pauses after a line would hold the
// line back). The next read of any kind takes them first, so every read
// sees the file exactly as if they had been taken with the line.
Status settleLineFeeds(InputFile& file) {
  if (!file.lineFeedsPending) return Status();
  Cursor cursor(file);
  HARVEL_RETURN_IF_FAILED(takeLineFeeds(cursor));
  cursor.commit();
  file.lineFeedsPending = false;
  return Status();
}

namespace {

// The line feeds after a line's ending CR: those in memory, and for a
// stream whose next byte has not arrived, the rest left to the next read.
Status takeLineFeedsOfLine(InputFile& file, Cursor& cursor) {
  if (file.length != kStreamLength) return takeLineFeeds(cursor);
  for (;;) {
    if (cursor.atEndOfMemory()) {
      file.lineFeedsPending = true;
      return Status();
    }
    int byte;
    HARVEL_RETURN_IF_FAILED(cursor.peek(&byte));
    if (byte != kLf) return Status();
    cursor.take();
  }
}

// The bytes after the one an item ended at (already taken) that still belong
// to the item's end. Meeting the data end here is no failure.
Status finishItem(Cursor& cursor, int endedAt) {
  int byte;
  switch (endedAt) {
    case kComma:
      return Status();
    case kCr:
      return takeLineFeeds(cursor);
    case kLf:
      HARVEL_RETURN_IF_FAILED(cursor.peek(&byte));
      if (byte == kCr || byte == kLf) cursor.take();
      return takeLineFeeds(cursor);
    default:  // a blank or a closing quote
      for (;;) {
        HARVEL_RETURN_IF_FAILED(cursor.peek(&byte));
        if (byte != kBlank && byte != kTab) break;
        cursor.take();
      }
      if (byte == kComma || byte == kCr || byte == kLf) {
        cursor.take();
        return finishItem(cursor, byte);
      }
      return Status();
  }
}

// Skips blanks (not TABs); fails with 62 when nothing else is left.
Status skipBlanks(Cursor& cursor, int* first) {
  for (;;) {
    HARVEL_RETURN_IF_FAILED(cursor.peek(first));
    if (*first == kEnd) return Status::failure(code::kEndOfData);
    if (*first != kBlank) return Status();
    cursor.take();
  }
}

// The common case of a line read: the whole line with its ending is in the
// read-ahead block, so it takes one search for the CR and is seen in place,
// `line` viewing the block. Anything else (a line across blocks or over 255
// bytes, an LF right before the CR, line feeds up to the end of the block) is
// left to the general reading, and false comes back with nothing taken.
bool readLineInBlock(InputFile& file, std::string_view* line, LineUnit unit) {
  if (file.lineFeedsPending) return false;
  const std::uint64_t blockEnd = file.blockStart + file.blockSize;
  if (file.position < file.blockStart || file.position >= blockEnd) return false;
  if (file.searchedTo < blockEnd && file.searchedTo < file.position + kDataEndSearchStep) {
    searchForDataEnd(file, file.position + kDataEndSearchStep);
  }
  std::uint64_t end = blockEnd < file.dataEnd ? blockEnd : file.dataEnd;
  if (end > file.searchedTo) end = file.searchedTo;
  if (file.position >= end) return false;
  const char* bytes = file.blockBytes + (file.position - file.blockStart);
  const std::size_t available = static_cast<std::size_t>(end - file.position);
  const std::size_t most = unit == LineUnit::kByte ? kMaxLength : kMaxUtf8Bytes;
  const std::size_t searched = available < most ? available : most;
  const void* cr = std::memchr(bytes, kCr, searched);
  if (cr == nullptr) return false;
  const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(cr) - bytes);
  if (length > 0 && bytes[length - 1] == kLf) return false;
  // As with bytes, a line of 255 characters or more is the general reading's.
  // (A line of fewer bytes has fewer characters, and needs no count.)
  if (unit == LineUnit::kUtf8Character && length >= kMaxLength && utf8CharactersIn(bytes, length) >= kMaxLength) {
    return false;
  }
  std::size_t taken = length + 1;
  while (taken < available && bytes[taken] == kLf) ++taken;
  // More line feeds may follow in the next block.
  if (taken == available && end != file.dataEnd) return false;
  *line = std::string_view(bytes, length);
  file.position += taken;
  return true;
}

}  // namespace

Status readNumberItem(TextInput& file, Number* value) {
  HARVEL_RETURN_IF_FAILED(settleLineFeeds(readingStateOf(file)));
  Cursor cursor(readingStateOf(file));
  int byte;
  HARVEL_RETURN_IF_FAILED(skipBlanks(cursor, &byte));
  char text[kMaxLength];
  std::size_t length = 0;
  while (length < kMaxLength) {
    HARVEL_RETURN_IF_FAILED(cursor.peek(&byte));
    if (byte == kEnd) break;
    cursor.take();
    if (byte == kComma) break;
    if (byte == kBlank || byte == kCr || byte == kLf) {
      HARVEL_RETURN_IF_FAILED(finishItem(cursor, byte));
      break;
    }
    text[length++] = static_cast<char>(byte);
  }
  cursor.commit();
  *value = numberFromText(std::string_view(text, length));
  return Status();
}

Status readStringItem(TextInput& file, std::string* item) {
  item->clear();
  HARVEL_RETURN_IF_FAILED(settleLineFeeds(readingStateOf(file)));
  Cursor cursor(readingStateOf(file));
  int byte;
  HARVEL_RETURN_IF_FAILED(skipBlanks(cursor, &byte));
  Status read;
  if (byte == kQuote) {
    cursor.take();
    while (read.ok() && item->size() < kMaxLength) {
      read = cursor.peek(&byte);
      if (!read.ok()) break;
      if (byte == kEnd) {
        read = Status::failure(code::kEndOfData);
        break;
      }
      cursor.take();
      if (byte == kQuote) {
        read = finishItem(cursor, kQuote);
        break;
      }
      item->push_back(static_cast<char>(byte));
    }
  } else {
    while (item->size() < kMaxLength) {
      read = cursor.peek(&byte);
      if (!read.ok()) break;
      // Unlike a number, a string without its ending byte is no item.
      if (byte == kEnd) {
        read = Status::failure(code::kEndOfData);
        break;
      }
      cursor.take();
      if (byte == kComma || byte == kCr || byte == kLf) {
        read = finishItem(cursor, byte);
        break;
      }
      item->push_back(static_cast<char>(byte));
    }
  }
  if (!read.ok()) {
    item->clear();
    return read;
  }
  cursor.commit();
  return Status();
}

namespace {

// The general reading of a line, byte run after byte run, across blocks.
// How many UTF-8 characters a line has collected, and where its pieces of
// kMaxLength characters end: before the byte that would begin one more.
struct CharacterCount {
  Utf8Units units;
  std::size_t characters = 0;
  bool full = false;

  std::size_t limitIn(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!units.begins(static_cast<unsigned char>(bytes[i]))) continue;
      if (characters == kMaxLength) {
        full = true;
        return i;
      }
      ++characters;
    }
    return bytes.size();
  }
};

Status readLineAcross(InputFile& file, std::string* line, LineUnit unit) {
  line->clear();
  HARVEL_RETURN_IF_FAILED(settleLineFeeds(file));
  std::string_view inBlock;
  if (readLineInBlock(file, &inBlock, unit)) {
    line->assign(inBlock);
    return Status();
  }
  Cursor cursor(file);
  Status read;
  CharacterCount count;
  while (unit == LineUnit::kByte ? line->size() < kMaxLength : !count.full) {
    std::string_view bytes;
    read = cursor.available(&bytes);
    if (!read.ok()) break;
    if (bytes.empty()) {
      if (line->empty()) read = Status::failure(code::kEndOfData);
      break;
    }
    std::size_t limit = bytes.size();
    if (unit == LineUnit::kUtf8Character) {
      limit = count.limitIn(bytes);
    } else if (limit > kMaxLength - line->size()) {
      limit = kMaxLength - line->size();
    }
    // The ending CR: any CR but one directly after an LF of this line.
    std::size_t ending = limit;
    for (std::size_t from = 0; from < limit;) {
      const void* cr = std::memchr(bytes.data() + from, kCr, limit - from);
      if (cr == nullptr) break;
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data());
      char before = at > 0 ? bytes[at - 1] : (line->empty() ? '\0' : line->back());
      if (before != kLf) {
        ending = at;
        break;
      }
      from = at + 1;
    }
    line->append(bytes.data(), ending);
    if (ending == limit) {
      cursor.take(limit);
      continue;
    }
    cursor.take(ending + 1);
    read = takeLineFeedsOfLine(file, cursor);
    break;
  }
  if (!read.ok()) {
    line->clear();
    return read;
  }
  cursor.commit();
  return Status();
}

// A line of a mapped file that holds a byte 0 may have run into pages cut
// away from the file since its piece was shown: it is read again up to
// where the file now ends. (A line that ends at a CR cannot have: a cut
// page holds none.)
Status readLineOf(InputFile& file, std::string* line, LineUnit unit) {
  const std::uint64_t start = file.position;
  Status read = readLineAcross(file, line, unit);
  if (read.ok() && file.mappedDescriptor >= 0 && std::memchr(line->data(), 0, line->size()) != nullptr &&
      fileCutBefore(file, file.position)) {
    file.position = start;
    read = readLineAcross(file, line, unit);
  }
  return read;
}

}  // namespace

Status readLine(TextInput& file, std::string* line) {
  return readLineOf(readingStateOf(file), line, LineUnit::kByte);
}

InputReader::InputReader(TextInput& file) : file_(&readingStateOf(file)) {}

Status InputReader::readLine(std::string* scratch, std::string_view* line, LineUnit unit) {
  if (readLineInBlock(*file_, line, unit)) return Status();
  HARVEL_RETURN_IF_FAILED(readLineOf(*file_, scratch, unit));
  *line = *scratch;
  return Status();
}

Status InputReader::peek(std::string_view* bytes, bool* toDataEnd) {
  HARVEL_RETURN_IF_FAILED(settleLineFeeds(*file_));
  HARVEL_RETURN_IF_FAILED(inputBytesAt(*file_, file_->position, bytes, SIZE_MAX));
  *toDataEnd = file_->position + bytes->size() == file_->dataEnd;
  return Status();
}

Status InputReader::peekUnsearched(std::string_view* bytes, bool* toDataEnd) {
  HARVEL_RETURN_IF_FAILED(settleLineFeeds(*file_));
  HARVEL_RETURN_IF_FAILED(unsearchedBytesAt(*file_, file_->position, bytes));
  *toDataEnd = file_->position + bytes->size() == file_->dataEnd;
  return Status();
}

void InputReader::take(std::size_t count) {
  file_->position += count;
  if (file_->searchedTo < file_->position) file_->searchedTo = file_->position;
}

}  // namespace harvel
