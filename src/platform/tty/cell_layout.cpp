// Pixel rectangles to character cells, with the rounding that keeps controls apart.
#include "platform/tty/cell_layout.h"

#include <algorithm>

#include "platform/wm/driver.h"

namespace {

int FloorDiv(int value, int divisor) {
  int quotient = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
  return quotient;
}

// value / divisor rounded to the nearest whole number, halves up.
int RoundDiv(int value, int divisor) { return FloorDiv(2 * value + divisor, 2 * divisor); }

bool ColumnsMeet(const CellRect& a, const CellRect& b) {
  return a.left < b.right && b.left < a.right;
}

}  // namespace

int PixelToColumn(int x) { return RoundDiv(x, WM_CHAR_WIDTH); }

int PixelToRow(int y) { return RoundDiv(y, WM_CHAR_HEIGHT); }

CellRect WindowCells(const RECT& window) {
  CellRect cells;
  cells.left = PixelToColumn(window.left);
  cells.top = PixelToRow(window.top);
  cells.right = cells.left + std::max(2, PixelToColumn(window.right - window.left));
  // A height of half a row more than whole rows is one row of room less, not one more:
  // a template's height that lies on half a row (76 units: nine rows and a half) comes out
  // up to a pixel above the half once its units are rounded to pixels.
  cells.bottom = cells.top + std::max(2, PixelToRow(window.bottom - window.top - 1));
  return cells;
}

std::vector<CellRect> LayoutControls(const std::vector<ControlBox>& controls, int columns,
                                     int rows) {
  // A control not placed yet has no rows (top and bottom 0), so it meets no other.
  const size_t count = controls.size();
  std::vector<CellRect> cells(count);
  int lastRow = std::max(0, rows - 1);

  // Columns first; they are the same for both kinds of control.
  for (size_t i = 0; i < count; ++i) {
    const RECT& rect = controls[i].rect;
    cells[i].left = std::clamp(PixelToColumn(rect.left), 0, std::max(0, columns - 1));
    cells[i].right = std::clamp(PixelToColumn(rect.right), cells[i].left + 1,
                                std::max(cells[i].left + 1, columns));
  }

  auto meetsPlaced = [&](size_t i) {
    for (size_t j = 0; j < count; ++j)
      if (j != i && cells[j].Intersects(cells[i])) return true;
    return false;
  };
  auto tall = [&](size_t i) {
    const RECT& rect = controls[i].rect;
    return controls[i].mayWrap && rect.bottom - rect.top >= 2 * WM_CHAR_HEIGHT;
  };

  // One-row controls sit on the row of their middle; one that would land on a row a
  // neighbour already holds moves down while there is room.
  for (size_t i = 0; i < count; ++i) {
    if (tall(i)) continue;
    const RECT& rect = controls[i].rect;
    int row = std::clamp(FloorDiv(rect.top + rect.bottom, 2 * WM_CHAR_HEIGHT), 0, lastRow);
    cells[i].top = row;
    cells[i].bottom = row + 1;
    while (meetsPlaced(i) && cells[i].top < lastRow) {
      ++cells[i].top;
      ++cells[i].bottom;
    }
  }

  // Taller texts take every row they touch, then give back rows to whoever is placed.
  for (size_t i = 0; i < count; ++i) {
    if (!tall(i)) continue;
    const RECT& rect = controls[i].rect;
    CellRect& mine = cells[i];
    mine.top = std::clamp(FloorDiv(rect.top, WM_CHAR_HEIGHT), 0, lastRow);
    mine.bottom = std::clamp(-FloorDiv(-rect.bottom, WM_CHAR_HEIGHT), mine.top + 1,
                             std::max(mine.top + 1, rows));
    int firstTop = mine.top;
    for (size_t j = 0; j < count; ++j) {
      if (j == i || !ColumnsMeet(cells[j], mine)) continue;
      const CellRect& other = cells[j];
      if (other.bottom <= mine.top || other.top >= mine.bottom) continue;
      if (other.top > mine.top) mine.bottom = other.top;
      else mine.top = std::min(other.bottom, mine.bottom);
    }
    if (mine.bottom <= mine.top) {
      mine.top = firstTop;
      mine.bottom = firstTop + 1;
    }
  }
  return cells;
}
