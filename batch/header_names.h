// The column names of the CSV header line, taken from a layout table: a CSV
// file that names the columns either in its one row, or one a row in the
// first cell of each row (as a table describing the layout, one row a
// column, usually has them). Blanks around a name are dropped.
#ifndef HARVEL_BATCH_HEADER_NAMES_H_
#define HARVEL_BATCH_HEADER_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harvel::batch {

// The rows of CSV text: cells split at commas outside double quotes, a
// doubled double quote inside quotes standing for one, rows ended by LF or
// CR LF. Blank lines hold no row.
std::vector<std::vector<std::string>> readCsvRows(std::string_view text);

// The `columns` names the rows give, or false with the reason in `error`.
bool columnNamesFrom(const std::vector<std::vector<std::string>>& rows, std::size_t columns,
                     std::vector<std::string>* names, std::string* error);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_HEADER_NAMES_H_
