// Reading the layout file: TOML, which people edit by hand and which says
// what each value is (a text in quotes, a number, a list) without a
// grammar of our own. A failure names the file and its line and says what
// to write instead.
//
//   count_from = 1                  # positions count from 1 (the default) or 0
//   [[type]]
//   name = "entry"
//   when = { at = 1, equals = "6" } # or a list of tests, all of which must pass
//   parent = "batch"                # its rows carry the latest batch's fields
//   carry = ["company", "date"]
//   fields = [
//     { name = "amount", start = 30, length = 10 },
//     { name = "payee", start = 55, end = 76 },
//   ]
//   [[skip]]
//   name = "blank"
//   when = { blank = true }
#ifndef HARVEL_RECORD_TYPES_LAYOUT_FILE_READER_H_
#define HARVEL_RECORD_TYPES_LAYOUT_FILE_READER_H_

#include <string>
#include <string_view>

#include "record_types/file_layout.h"

namespace harvel::record_types {

// Whether `text` shows itself as a layout file: a [[type]] table.
bool looksLikeLayoutFile(std::string_view text);

// Reads and checks (finishFileLayout) a layout file's bytes. A failure's
// message starts with the file's line: "line N: ".
bool readLayoutText(std::string_view text, FileLayout* layout, std::string* error);

// The same for the file `name`, whose message starts "NAME:N: ".
bool readLayoutFile(const std::string& name, std::string_view text, FileLayout* layout, std::string* error);

}  // namespace harvel::record_types

#endif  // HARVEL_RECORD_TYPES_LAYOUT_FILE_READER_H_
