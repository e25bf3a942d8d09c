// The readers of data by characters over any bytes: the UTF-8 decoder keeps
// its text well-formed and cut where the line reader cuts characters, the
// line reader by characters never gives a line of more than 255 of them,
// the scan of a file's bytes says the same however the bytes are split, the
// run's cleaning keeps one printable byte a byte, and records of a fixed
// length give back every byte of the data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "encoding/byte_table.h"
#include "encoding/code_points.h"
#include "encoding/detection.h"
#include "encoding/fixed_records.h"
#include "encoding/utf8_decoder.h"
#include "invariant.h"
#include "support/fake_file_system.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_file.h"
#include "textio/files/utf8_units.h"

using namespace harvel;
using harvel::fuzz::require;

namespace {

std::size_t unitsIn(std::string_view bytes) {
  Utf8Units units;
  std::size_t count = 0;
  for (const char byte : bytes) count += units.begins(static_cast<unsigned char>(byte));
  return count;
}

void checkDecoded(std::string_view bytes) {
  encoding::CharacterLine line;
  encoding::UnknownCharacters unknown;
  encoding::decodeUtf8(bytes, &line, &unknown);
  const std::size_t units = unitsIn(bytes);
  require(line.characters == (units < kMaxTextLength ? units : kMaxTextLength),
          "the decoder cuts the characters the line reader counts");
  require(unknown.count >= 0 && static_cast<std::size_t>(unknown.count) <= line.characters,
          "no more unknown characters than characters");
  std::string whole;
  for (std::size_t i = 0; i < line.characters; ++i) {
    const std::string_view character = line.piece(i, 1);
    require(encoding::isOneCharacter(character), "every character written is well-formed UTF-8");
    require(!encoding::isControl(encoding::codePointOf(character)), "no control character is written");
    whole += character;
  }
  require(whole == std::string_view(line.text, line.bytes()), "the characters make the line's text");
}

void checkCleaning(std::string_view bytes) {
  static const encoding::ByteTable table = encoding::cleaningTable();
  encoding::CharacterLine line;
  encoding::UnknownCharacters unknown;
  encoding::decodeBytes(table, bytes.substr(0, kMaxTextLength), &line, &unknown);
  require(line.bytes() == std::min(bytes.size(), kMaxTextLength), "the cleaning keeps one byte a byte");
  std::string converted(bytes.size() * 4 + 8, '\0');
  const std::string padded = std::string(bytes) + std::string(8, '\0');  // 8 readable bytes past the end
  char* end = encoding::convertBytes(table, std::string_view(padded).substr(0, bytes.size()), converted.data(),
                                     &unknown);
  require(static_cast<std::size_t>(end - converted.data()) == bytes.size(), "a converted byte is one byte");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    require(encoding::isPrintableAscii(static_cast<unsigned char>(converted[i])), "the cleaning leaves printable bytes");
  }
}

void checkScan(std::string_view bytes, std::size_t cut) {
  encoding::EncodingScan whole, split;
  whole.add(bytes);
  whole.finish();
  if (split.add(bytes.substr(0, cut))) split.add(bytes.substr(cut));
  split.finish();
  require(whole.guess().found == split.guess().found, "a split scan finds the same encoding");
  require(whole.bytesAbove127() == split.bytesAbove127(), "a split scan counts the same bytes");
  require(whole.malformedCharacters() == split.malformedCharacters(), "a split scan finds the same faults");
}

void checkFiles(std::string_view bytes, std::size_t recordLength) {
  FakeFileSystem files;
  files.files["in"] = std::string(bytes);
  std::unique_ptr<TextInput> file;
  require(openInputFile(files, "in", &file).ok(), "the input opens");
  InputReader reader(*file);
  std::string scratch;
  std::string_view line;
  for (int lines = 0; lines < 100000 && reader.readLine(&scratch, &line, LineUnit::kUtf8Character).ok(); ++lines) {
    require(unitsIn(line) <= kMaxTextLength, "a line read by characters holds at most 255");
  }
  file.reset();
  require(openInputFile(files, "in", &file).ok(), "the input opens again");
  encoding::FixedRecords records(*file, recordLength, LineUnit::kUtf8Character);
  std::string joined;
  for (int lines = 0; lines < 100000 && records.readLine(&line).ok(); ++lines) joined += line;
  const std::size_t dataEnd = bytes.find('\x1A');
  require(joined == bytes.substr(0, dataEnd), "the records give back every byte up to the data end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t recordLength = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  checkDecoded(bytes.substr(0, 4 * kMaxTextLength));
  checkCleaning(bytes);
  checkScan(bytes, data[1] % (bytes.size() + 1));
  checkFiles(bytes, recordLength);
  return 0;
}
