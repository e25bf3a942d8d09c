#include "textio/console/screen_model.h"

namespace harvel {
namespace {

constexpr int kTabWidth = 8;

void lineDown(ScreenModel& model, unsigned char byte, const RenderSink& sink) {
  model.column = 1;
  if (model.row < model.windowLines) ++model.row;  // else the window scrolls up
  sink({RenderKind::kLineDown, byte, model.row, model.column});
}

void moveTo(ScreenModel& model, unsigned char byte, int row, int column,
            const RenderSink& sink) {
  model.row = row;
  model.column = column;
  sink({RenderKind::kMoveCursor, byte, row, column});
}

// A byte that takes a cell: printable bytes, the codes without an effect and
// the blanks of a tab.
void showCell(ScreenModel& model, unsigned char byte, const RenderSink& sink) {
  sink({RenderKind::kShow, byte, model.row, model.column});
  if (++model.column > model.lineWidth) lineDown(model, byte, sink);
}

}  // namespace

void writeScreenByte(ScreenModel& model, unsigned char byte, const RenderSink& sink) {
  switch (byte) {
    case control::kBell:
      sink({RenderKind::kBell, byte, model.row, model.column});
      return;
    case control::kTab:
      // At least one blank, then on to the next stop (columns 1, 9, 17, ...);
      // a wrap to column 1 of the next line also reaches a stop.
      do {
        showCell(model, ' ', sink);
      } while ((model.column - 1) % kTabWidth != 0);
      return;
    case control::kLineFeed:
    case control::kCarriageReturn:
      lineDown(model, byte, sink);
      return;
    case control::kHome:
      moveTo(model, byte, 1, 1, sink);
      return;
    case control::kClearScreen:
      model.row = 1;
      model.column = 1;
      sink({RenderKind::kClear, byte, 1, 1});
      return;
    case control::kCursorRight:
      if (model.column < model.lineWidth) {
        moveTo(model, byte, model.row, model.column + 1, sink);
      } else if (model.row < model.windowLines) {
        moveTo(model, byte, model.row + 1, 1, sink);
      }
      return;
    case control::kCursorLeft:
      if (model.column > 1) {
        moveTo(model, byte, model.row, model.column - 1, sink);
      } else if (model.row > 1) {
        moveTo(model, byte, model.row - 1, model.lineWidth, sink);
      }
      return;
    case control::kCursorUp:
      if (model.row > 1) moveTo(model, byte, model.row - 1, model.column, sink);
      return;
    case control::kCursorDown:
      if (model.row < model.windowLines) moveTo(model, byte, model.row + 1, model.column, sink);
      return;
    default:
      showCell(model, byte, sink);
      return;
  }
}

void writeScreenBytes(ScreenModel& model, std::string_view bytes, const RenderSink& sink) {
  for (char c : bytes) writeScreenByte(model, static_cast<unsigned char>(c), sink);
}

bool needsLineEndFirst(const ScreenModel& model, std::size_t length) {
  const std::size_t width = static_cast<std::size_t>(model.lineWidth);
  return length <= width && static_cast<std::size_t>(model.column) + length - 1 > width;
}

void writeWrappedText(ScreenModel& model, std::string_view text, const RenderSink& sink) {
  if (needsLineEndFirst(model, text.size())) writeScreenByte(model, control::kCarriageReturn, sink);
  writeScreenBytes(model, text, sink);
}

}  // namespace harvel
