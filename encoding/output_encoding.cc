/*
 * Converts UTF-8 text through iconv and stops at the first character the target set refuses. open
 * tries the set out by sending ASCII through the same append that later converts the text. The
 * converter can hold shift state between calls, so append resets it first and flushes it last.
 */
#include "encoding/output_encoding.h"

#include <cerrno>
#include <cstdio>

#include "encoding/code_points.h"
#include "textio/files/utf8_units.h"

namespace harvel::encoding {
namespace {

std::size_t charactersIn(std::string_view utf8) {
  Utf8Units units;
  std::size_t characters = 0;
  for (const char byte : utf8) characters += units.begins(static_cast<unsigned char>(byte));
  return characters;
}

// The character that begins `rest`, as a report names it.
std::string named(std::string_view rest) {
  std::size_t length = 1;
  if (!rest.empty()) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    length = 1 + static_cast<std::size_t>(utf8ContinuationsAfter(lead));
  }
  // substr stops at the end of the text, so a lead byte cut off there gives a shorter piece,
  // reported as U+FFFD.
  const std::string_view character = rest.substr(0, length);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", isOneCharacter(character) ? codePointOf(character) : 0xFFFDu);
  std::string name(1, '\'');
  name.append(character);
  name.append("' (");
  name.append(code);
  name.append(")");
  return name;
}

}  // namespace

std::unique_ptr<OutputEncoder> OutputEncoder::open(const std::string& name, std::string* error) {
  iconv_t converter = iconv_open(name.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    *error = "the character set " + name + " is not known (iconv -l lists those that are)";
    return nullptr;
  }
  // The encoder owns the converter from here on, so the refusal below closes it through the
  // destructor.
  std::unique_ptr<OutputEncoder> encoder(new OutputEncoder(converter, name));
  std::string ascii;
  for (int byte = 1; byte < 128; ++byte) ascii += static_cast<char>(byte);
  std::string converted;
  std::size_t failedAt = 0;
  std::string refusal;
  // A set such as UTF-16 converts every byte without an error, so the result is compared too.
  if (!encoder->append(ascii, &converted, &failedAt, &refusal) || converted != ascii) {
    *error = "the output cannot be written in " + name +
             ": it does not keep ASCII as it is, which the quotes, separators and line ends need";
    return nullptr;
  }
  return encoder;
}

OutputEncoder::~OutputEncoder() { iconv_close(converter_); }

bool OutputEncoder::append(std::string_view utf8, std::string* out, std::size_t* failedAt, std::string* refusal) {
  iconv(converter_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char buffer[256];
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    const std::size_t result = iconv(converter_, &in, &inLeft, &to, &toLeft);
    out->append(buffer, static_cast<std::size_t>(to - buffer));
    if (result != static_cast<std::size_t>(-1)) break;
    // The buffer is full, but in and inLeft have moved past what was converted, so the next round
    // goes on from there.
    if (errno == E2BIG) continue;
    // iconv leaves in at the refused character: for "aЖ" into cp1252 inLeft is 2, so done and
    // failedAt are both 1. The a is already in out.
    const std::size_t done = utf8.size() - inLeft;
    *failedAt = charactersIn(utf8.substr(0, done));
    *refusal = named(utf8.substr(done)) + " cannot be written in " + name_;
    return false;
  }
  char buffer[64];
  char* to = buffer;
  std::size_t toLeft = sizeof buffer;
  // With no input, iconv writes the bytes that bring a set with shift states back to its initial
  // state.
  iconv(converter_, nullptr, nullptr, &to, &toLeft);
  out->append(buffer, static_cast<std::size_t>(to - buffer));
  return true;
}

}  // namespace harvel::encoding
