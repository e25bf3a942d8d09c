// A fake terminal for the console's tests: a grid of cells and a cursor that
// follow the screen model's render operations the way a terminal follows the
// bytes it is sent, without knowing the model. Tests compare its cursor with
// the model's to show that the rendering keeps them together.
#ifndef HARVEL_TESTS_SUPPORT_FAKE_SCREEN_H_
#define HARVEL_TESTS_SUPPORT_FAKE_SCREEN_H_

#include <string>
#include <vector>

#include "textio/console/screen_model.h"

namespace harvel {

struct FakeScreen {
  explicit FakeScreen(int lines = kWindowLines, int columns = 80)
      : cells(lines, std::string(columns, '.')), columns(columns) {}

  std::vector<std::string> cells;  // '.' marks a cell never written
  int columns;
  int row = 1;
  int column = 1;
  int bells = 0;
  int shown = 0;  // cells written

  void apply(const RenderOp& op) {
    switch (op.kind) {
      case RenderKind::kShow:
        cells[row - 1][column - 1] = op.byte == 0 ? ' ' : static_cast<char>(op.byte);
        ++shown;
        if (column < columns) ++column;
        break;
      case RenderKind::kLineDown:
        column = 1;
        if (row < static_cast<int>(cells.size())) {
          ++row;
        } else {
          cells.erase(cells.begin());
          cells.push_back(std::string(columns, '.'));
        }
        break;
      case RenderKind::kMoveCursor:
        row = op.row;
        column = op.column;
        break;
      case RenderKind::kClear:
        for (auto& line : cells) line.assign(columns, '.');
        row = 1;
        column = 1;
        break;
      case RenderKind::kBell:
        ++bells;
        break;
    }
  }

  RenderSink sink() {
    return [this](const RenderOp& op) { apply(op); };
  }

  // The written part of a line: from `from` up to its last written cell.
  std::string line(int lineNumber, int from = 1) const {
    std::string text = cells[lineNumber - 1].substr(from - 1);
    const auto last = text.find_last_not_of('.');
    return last == std::string::npos ? "" : text.substr(0, last + 1);
  }
};

}  // namespace harvel

#endif  // HARVEL_TESTS_SUPPORT_FAKE_SCREEN_H_
