#include "record_types/data_lines.h"

#include <string>
#include <string_view>

#include "extractor/places.h"
#include "textio/files/failure_codes.h"
#include "textio/files/item_reader.h"
#include "textio/files/text_length.h"

namespace harvel::record_types {

Status sortLines(TextInput& data, RecordSorter& sorter) {
  InputReader reader(data);
  std::string scratch, joined;
  for (;;) {
    std::string_view piece;
    Status read = reader.readLine(&scratch, &piece);
    if (read.is(code::kEndOfData)) break;
    if (!read.ok()) return read.at(place::kDataRead);
    if (piece.size() < kMaxTextLength) {
      HARVEL_RETURN_IF_FAILED(sorter.feed(piece));
      continue;
    }
    joined.assign(piece);
    for (;;) {
      read = reader.readLine(&scratch, &piece);
      if (read.is(code::kEndOfData)) break;
      if (!read.ok()) return read.at(place::kDataRead);
      joined += piece;
      if (piece.size() < kMaxTextLength) break;
    }
    HARVEL_RETURN_IF_FAILED(sorter.feed(joined));
  }
  return sorter.finish();
}

}  // namespace harvel::record_types
