/*
 * Turns an encoding name into a way of reading, comparing it in a simplified spelling. Names
 * without a reading of their own go to iconv, which must yield a single-byte table.
 */
#include "encoding/data_encoding.h"

#include <cctype>

namespace harvel::encoding {
namespace {

// The name in lower case without its '-' and '_': "UTF-8", "utf8" and
// "Utf_8" are one name.
std::string plain(const std::string& name) {
  std::string plain;
  for (const char c : name) {
    if (c == '-' || c == '_') continue;
    // The cast matters: tolower is undefined for negative values other than EOF.
    plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return plain;
}

}  // namespace

bool namesUtf8(const std::string& name) { return plain(name) == "utf8"; }

bool chooseDataEncoding(const std::string& name, DataEncoding* encoding, std::string* error) {
  encoding->name = name;
  encoding->table.reset();
  const std::string simple = plain(name);
  if (simple == "auto") {
    encoding->reading = Reading::kAuto;
  } else if (simple == "ascii" || simple == "usascii") {
    encoding->reading = Reading::kAscii;
  } else if (simple == "utf8") {
    encoding->reading = Reading::kUtf8;
  } else {
    auto table = std::make_shared<ByteTable>();
    // iconv gets the name as given, because its own names may need the hyphens that the simplified
    // form drops.
    if (!buildByteTable(name, table.get(), error)) return false;
    encoding->reading = Reading::kCodePage;
    encoding->table = std::move(table);
  }
  return true;
}

}  // namespace harvel::encoding
