/*
 * Builds the text that leads up to each value of a JSON Lines row, and escapes keys and values
 * alike.
 */
#include "batch/jsonl_form.h"

namespace harvel::batch {

void appendJsonEscaped(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
    // control bytes below.
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
  }
}

std::string JsonLinesForm::before(std::size_t index) const {
  std::string text = index == 0 ? "{\"" : ",\"";
  if (index < names_.size()) {
    appendJsonEscaped(names_[index], text);
  } else {
    text += 'c';
    text += std::to_string(index + 1);
  }
  // A column with a writer gets no opening quote; after() drops the closing one on the same test,
  // so the two must agree.
  text += columnWriter(index) ? "\":" : "\":\"";
  return text;
}

}  // namespace harvel::batch
