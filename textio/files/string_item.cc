#include "textio/files/string_item.h"

#include "textio/files/text_length.h"

namespace harvel {
namespace {

void skipSpacing(std::string_view line, std::size_t& position) {
  while (position < line.size() &&
         (line[position] == ' ' || line[position] == '\t' || line[position] == '\n')) {
    ++position;
  }
}

}  // namespace

std::string takeStringItemFrom(std::string_view line, std::size_t& position) {
  if (position > line.size()) position = line.size();
  skipSpacing(line, position);
  if (position == line.size()) return {};

  std::string_view item;
  if (line[position] == '"') {
    const std::size_t start = position + 1;
    const std::size_t close = line.find('"', start);
    if (close == std::string_view::npos) {
      item = line.substr(start);
      position = line.size();
    } else {
      item = line.substr(start, close - start);
      position = close + 1;
      skipSpacing(line, position);
    }
  } else {
    const std::size_t comma = line.find(',', position);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    item = line.substr(position, end - position);
    position = end;
  }
  if (position < line.size() && line[position] == ',') ++position;
  return std::string(item.substr(0, kMaxTextLength));
}

}  // namespace harvel
