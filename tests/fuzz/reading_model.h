// A plain byte-by-byte model of the item and line rules, written straight
// from the rules and kept apart from the reader, which works on blocks. The
// item and line fuzz targets and the record loop's differential test read
// the same bytes both ways and compare.
#ifndef HARVEL_TESTS_FUZZ_READING_MODEL_H_
#define HARVEL_TESTS_FUZZ_READING_MODEL_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "textio/files/item_reader.h"

namespace harvel::fuzz {

class ModelFile {
 public:
  // The data ends at the first byte 26 or at the end of the bytes.
  explicit ModelFile(std::string_view bytes)
      : data_(bytes.substr(0, bytes.find('\x1a'))) {}

  std::size_t position() const { return position_; }
  std::string_view data() const { return data_; }
  void skipTo(std::size_t position) { position_ = position; }
  bool atEnd() const { return position_ >= data_.size(); }

  // Each read gives false for the end of the data (62) and then has taken
  // nothing; a number item gives its text, to be converted by the caller.
  bool readLine(std::string* line) {
    std::size_t at = position_;
    line->clear();
    if (at >= data_.size()) return false;
    while (line->size() < 255 && at < data_.size()) {
      char byte = data_[at];
      if (byte == '\r' && !(!line->empty() && line->back() == '\n')) {
        ++at;
        takeLineFeeds(at);
        break;
      }
      line->push_back(byte);
      ++at;
    }
    position_ = at;
    return true;
  }

  bool readNumberText(std::string* text) {
    std::size_t at = position_;
    text->clear();
    if (!skipBlanks(at)) return false;
    while (text->size() < 255 && at < data_.size()) {
      char byte = data_[at++];
      if (byte == ',') break;
      if (byte == ' ' || byte == '\r' || byte == '\n') {
        finish(at, byte);
        break;
      }
      text->push_back(byte);
    }
    position_ = at;
    return true;
  }

  bool readStringItem(std::string* item) {
    std::size_t at = position_;
    item->clear();
    if (!skipBlanks(at)) return false;
    const bool quoted = data_[at] == '"';
    if (quoted) ++at;
    while (item->size() < 255) {
      if (at >= data_.size()) {
        item->clear();
        return false;
      }
      char byte = data_[at++];
      if (quoted ? byte == '"' : (byte == ',' || byte == '\r' || byte == '\n')) {
        finish(at, byte);
        break;
      }
      item->push_back(byte);
    }
    position_ = at;
    return true;
  }

 private:
  bool next(std::size_t at, char byte) const { return at < data_.size() && data_[at] == byte; }

  void takeLineFeeds(std::size_t& at) const {
    while (next(at, '\n')) ++at;
  }

  bool skipBlanks(std::size_t& at) const {
    while (next(at, ' ')) ++at;
    return at < data_.size();
  }

  // The bytes after the one an item ended at that still belong to its end.
  void finish(std::size_t& at, char endedAt) const {
    switch (endedAt) {
      case ',':
        return;
      case '\r':
        takeLineFeeds(at);
        return;
      case '\n':
        if (next(at, '\r') || next(at, '\n')) ++at;
        takeLineFeeds(at);
        return;
      default:  // a blank after a number, or a closing quote
        while (next(at, ' ') || next(at, '\t')) ++at;
        if (next(at, ',') || next(at, '\r') || next(at, '\n')) {
          char byte = data_[at++];
          finish(at, byte);
        }
        return;
    }
  }

  std::string_view data_;
  std::size_t position_ = 0;
};

// Where the fuzz input starts in the file made of it: at 0, or (with
// `nearBlockEnd`) up to 255 bytes before the end of the reader's first input
// block, so that it runs over into the next block.
inline std::size_t inputStart(bool nearBlockEnd, unsigned char before) {
  return nearBlockEnd ? kInputBlockSize - before : 0;
}

// The file: filler bytes up to `start`, then the input. The targets start
// reading at `start`, taking the filler as the reader's first block shows it
// (reading it line by line would cost most of each execution and test
// nothing new).
inline std::string fileContent(std::string_view input, std::size_t start) {
  std::string content(start, 'y');
  content += input;
  return content;
}

// Takes the first `start` bytes of a file just opened; they lie in its
// first block.
inline bool skipFiller(InputReader& reader, std::size_t start) {
  std::string_view bytes;
  bool toDataEnd = false;
  if (!reader.peek(&bytes, &toDataEnd).ok() || bytes.size() < start) return false;
  reader.take(start);
  return true;
}

// Whether the reader's position is the model's: the bytes the reader shows
// from it are the model's from its position, and they end where a view of
// the file layer can end, at the data end or at the end of an input block.
inline bool atModelPosition(InputReader& reader, const ModelFile& model) {
  std::string_view bytes;
  bool toDataEnd = false;
  if (!reader.peek(&bytes, &toDataEnd).ok()) return false;
  const std::string_view data = model.data();
  const std::size_t at = model.position();
  if (at > data.size() || bytes != data.substr(at, bytes.size())) return false;
  const std::size_t end = at + bytes.size();
  return toDataEnd ? end == data.size() : !bytes.empty() && end % kInputBlockSize == 0;
}

}  // namespace harvel::fuzz

#endif  // HARVEL_TESTS_FUZZ_READING_MODEL_H_
