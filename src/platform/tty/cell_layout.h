// Maps the window manager's pixel rectangles to character cells of the terminal.
//
// The window manager measures in pixels of a virtual screen whose character cell is
// WM_CHAR_WIDTH x WM_CHAR_HEIGHT pixels, so 4 horizontal dialog units make a column and 8
// vertical ones a row. Edges are rounded to the nearest cell. A control less than two rows
// high (a button, a check box, an edit field, a one-line text) takes the one row that holds
// its middle; a taller text takes every row it touches, and gives up the rows that a
// neighbour needs, so that no two controls share a cell.
#pragma once

#include <vector>

#include "platform/user.h"

struct CellRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int column, int row) const {
    return column >= left && column < right && row >= top && row < bottom;
  }
  bool Intersects(const CellRect& other) const {
    return left < other.right && other.left < right && top < other.bottom &&
           other.top < bottom;
  }
  bool operator==(const CellRect&) const = default;
};

// The nearest column / row boundary to a pixel coordinate (negative ones too).
int PixelToColumn(int x);
int PixelToRow(int y);

// The cells of a top-level window (frame included) on the virtual screen.
CellRect WindowCells(const RECT& window);

// One control of a dialog: its rectangle in pixels relative to the dialog's client area,
// and whether it may take more than one row (a text of two rows or more).
struct ControlBox {
  RECT rect{};
  bool mayWrap = false;
};

// The cells of each control, relative to a client area of columns x rows cells, in the
// order given (which decides who yields when two would meet).
std::vector<CellRect> LayoutControls(const std::vector<ControlBox>& controls, int columns,
                                     int rows);
