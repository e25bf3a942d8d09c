// How a data file's bytes are read, from the name an --encoding option
// gives: found from the data (auto), the run's own cleaning (ascii), UTF-8
// by characters, or a single-byte code page by its table.
#ifndef HARVEL_ENCODING_DATA_ENCODING_H_
#define HARVEL_ENCODING_DATA_ENCODING_H_

#include <memory>
#include <string>

#include "encoding/byte_table.h"

namespace harvel::encoding {

enum class Reading {
  kAuto,      // ASCII as the run reads it, UTF-8 by characters, other bytes as the run cleans them
  kAscii,     // the run's own cleaning: every byte outside 32..126 a blank
  kUtf8,      // UTF-8 by characters
  kCodePage,  // a single-byte code page, through `table`
};

struct DataEncoding {
  Reading reading = Reading::kAuto;
  std::string name = "auto";         // as given
  std::shared_ptr<const ByteTable> table;  // for kCodePage
};

// The encoding named `name`: auto, ascii (or us-ascii), utf-8 (or utf8),
// or any single-byte set iconv knows, in any case. False, with the reason
// in words, for any other.
bool chooseDataEncoding(const std::string& name, DataEncoding* encoding, std::string* error);

// Whether `name` names UTF-8.
bool namesUtf8(const std::string& name);

}  // namespace harvel::encoding

#endif  // HARVEL_ENCODING_DATA_ENCODING_H_
