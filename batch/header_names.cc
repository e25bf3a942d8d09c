#include "batch/header_names.h"

namespace harvel::batch {
namespace {

std::string trimmedName(const std::string& cell) {
  const std::size_t first = cell.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<std::vector<std::string>> readCsvRows(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  bool rowStarted = false;
  auto endRow = [&] {
    if (rowStarted) {
      row.push_back(cell);
      rows.push_back(row);
    }
    row.clear();
    cell.clear();
    rowStarted = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      endRow();
      continue;
    }
    rowStarted = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  endRow();
  return rows;
}

bool columnNamesFrom(const std::vector<std::vector<std::string>>& rows, std::size_t columns,
                     std::vector<std::string>* names, std::string* error) {
  names->clear();
  if (rows.size() == 1 && rows[0].size() == columns) {
    for (const std::string& cell : rows[0]) names->push_back(trimmedName(cell));
    return true;
  }
  if (rows.size() == columns) {
    for (const auto& row : rows) names->push_back(trimmedName(row[0]));
    return true;
  }
  *error = "it names " + std::to_string(rows.size() == 1 ? rows[0].size() : rows.size()) +
           " columns, and the layout writes " + std::to_string(columns) +
           " (give the names in one row, or one a row in the first cell)";
  return false;
}

}  // namespace harvel::batch
