/*
 * Builds 256-entry tables from single bytes to UTF-8 and converts lines through them. iconv runs
 * only while a table is built; after that a conversion is a lookup and a fixed-size copy for each
 * byte, with runs of printable ASCII copied directly where the table allows it. One converter
 * writes plain output, the other also records where each character starts.
 */
#include "encoding/byte_table.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "encoding/code_points.h"

namespace harvel::encoding {
namespace {

void setText(ByteTable::Entry& entry, std::string_view utf8) {
  // Converters copy all the bytes of an entry whatever its length, so the unused ones are zeroed.
  // The text must fit the entry, since the length is stored uncut.
  std::memset(entry.bytes, 0, sizeof entry.bytes);
  utf8.copy(entry.bytes, sizeof entry.bytes);
  entry.length = static_cast<std::uint8_t>(utf8.size());
}

// One byte through iconv: 1 converted, 0 undefined in the code page, -1 not
// a character on its own (the set has characters of more than one byte).
int convertByte(iconv_t converter, unsigned char byte, std::string* utf8) {
  // Returns the converter to its initial state, so a shift or a failure left by the previous byte
  // cannot affect this one.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char in[1] = {static_cast<char>(byte)};
  char out[16];
  char* inAt = in;
  char* outAt = out;
  std::size_t inLeft = 1, outLeft = sizeof out;
  if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
    // EILSEQ means the byte is invalid here; other errors, such as EINVAL for an incomplete
    // sequence, mean it needs more bytes.
    return errno == EILSEQ ? 0 : -1;
  }
  // A stateful set may hold the byte back until its end.
  if (iconv(converter, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return -1;
  if (outAt == out) return -1;
  utf8->assign(out, static_cast<std::size_t>(outAt - out));
  return 1;
}

}  // namespace

bool buildByteTable(const std::string& name, ByteTable* table, std::string* error) {
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    *error = "the character set " + name + " is not known (iconv -l lists those that are)";
    return false;
  }
  bool singleByte = true;
  // Stops at the first byte that is no character on its own, which leaves the later entries
  // unfilled; the false return tells callers not to use the table.
  for (int byte = 0; byte < 256 && singleByte; ++byte) {
    ByteTable::Entry& entry = table->entry[byte];
    std::string utf8;
    const int converted = convertByte(converter, static_cast<unsigned char>(byte), &utf8);
    if (converted < 0) {
      singleByte = false;
    } else if (converted == 0 || !isOneCharacter(utf8)) {
      setText(entry, kReplacementCharacter);
      entry.unknown = true;
    } else {
      setText(entry, isControl(codePointOf(utf8)) ? std::string_view(" ") : std::string_view(utf8));
      entry.unknown = false;
    }
  }
  iconv_close(converter);
  table->keepsPrintableAscii = true;
  // In an EBCDIC page byte 65 is not "A", so the flag goes false and each byte goes through its
  // entry.
  for (int byte = 32; byte < 127; ++byte) {
    const ByteTable::Entry& entry = table->entry[byte];
    if (entry.length != 1 || entry.bytes[0] != static_cast<char>(byte)) table->keepsPrintableAscii = false;
  }
  if (!singleByte) {
    *error = "the character set " + name +
             " has characters of more than one byte; only UTF-8 and single-byte code pages are read "
             "(convert it first: iconv -f " + name + " -t UTF-8)";
    return false;
  }
  return true;
}

ByteTable cleaningTable() {
  ByteTable table;
  for (int byte = 0; byte < 256; ++byte) {
    ByteTable::Entry& entry = table.entry[byte];
    const bool printable = byte >= 32 && byte <= 126;
    const char text = printable ? static_cast<char>(byte) : ' ';
    setText(entry, std::string_view(&text, 1));
    entry.unknown = byte > 127;
  }
  table.keepsPrintableAscii = true;
  return table;
}

char* convertBytes(const ByteTable& table, std::string_view bytes, char* to, UnknownCharacters* unknown) {
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  while (from != end) {
    if (table.keepsPrintableAscii) {
      // The printable ASCII at the start of the next 8 bytes (which may run
      // past the end), copied at once.
      std::uint64_t word;
      std::memcpy(&word, from, sizeof word);
      std::memcpy(to, &word, sizeof word);
      const std::ptrdiff_t plain = plainBytesAtStart(word);
      // The count may include bytes past the end: with 3 bytes left and 8 plain ones in the word,
      // only 3 are kept. Past this test, a count below 8 leaves `from` on a byte inside the input
      // that needs its entry.
      if (plain >= end - from) return to + (end - from);
      from += plain;
      to += plain;
      if (plain == 8) continue;
    }
    const ByteTable::Entry& entry = table.entry[static_cast<unsigned char>(*from)];
    // Copies a fixed 4 bytes but advances by the real length, so the next character overwrites the
    // surplus.
    std::memcpy(to, entry.bytes, kMostCharacterBytes);
    to += entry.length;
    if (entry.unknown) unknown->add(static_cast<std::size_t>(from - bytes.data()));
    ++from;
  }
  return to;
}

void decodeBytes(const ByteTable& table, std::string_view bytes, CharacterLine* line, UnknownCharacters* unknown) {
  line->byBytes = false;
  const std::size_t count = std::min(bytes.size(), kMaxTextLength);
  char* out = line->text;
  for (std::size_t i = 0; i < count; ++i) {
    const ByteTable::Entry& entry = table.entry[static_cast<unsigned char>(bytes[i])];
    // Where ISO-8859-1 byte E9 stands between "a" and "b", the starts are 0, 1 and 3, and the
    // closing one is 4.
    line->starts[i] = static_cast<std::uint16_t>(out - line->text);
    std::memcpy(out, entry.bytes, kMostCharacterBytes);
    out += entry.length;
    if (entry.unknown) unknown->add(i);
  }
  line->starts[count] = static_cast<std::uint16_t>(out - line->text);
  line->characters = static_cast<std::uint16_t>(count);
}

}  // namespace harvel::encoding
