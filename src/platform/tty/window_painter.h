// Draws the window manager's tree of windows into a grid of character cells.
//
// Every visible top-level window is drawn from the back to the front: a frame with its
// caption (in inverse video while it takes the keys, its frame then in double lines where
// lines are drawn; faint, with faint contents, while a modal box covers it or it is
// disabled), a close box "[X]" for a window with a system menu, and its controls in the
// cells that LayoutControls gives them. A message box names its icon in the caption.
// When a window is larger than the terminal, the view follows the window that takes the
// keys and the control with the focus, and the edges where the window goes on beyond the
// terminal carry '<', '>', '^' or 'v'.
#pragma once

#include <string_view>
#include <vector>

#include "platform/tty/cell_grid.h"
#include "platform/user.h"

namespace tty {

// A place on the screen that a click can hit, in virtual cells. A screen's hits are in the
// order of drawing: each window, its close box, its controls, the frontmost window last.
struct HitArea {
  CellRect cells;
  HWND hwnd = nullptr;
  RECT pixels{};           // the window's rectangle in screen pixels
  bool closeBox = false;   // the "[X]" of a top-level window
};

struct PaintedScreen {
  CellGrid grid;
  int cursorColumn = 0, cursorRow = 0;  // terminal cells
  std::vector<HitArea> hits;
};

// Draws the current tree on a terminal of columns x rows cells; with lineDrawing the
// frames are drawn with the line-drawing characters of Unicode (a terminal that takes
// UTF-8), else in ASCII.
PaintedScreen PaintScreen(int columns, int rows, bool lineDrawing = false);

// The cells that a top-level window needs to show its whole caption row: the corners, the
// icon word of a message box of boxStyle (0: none), the caption, the busy mark (the pass
// may be running when the window shows) and, with WS_SYSMENU, the close box.
int CaptionCells(std::string_view caption, DWORD style, UINT boxStyle);

// The screen pixel that a click on the virtual cell (column, row) is delivered at, and the
// window whose close box it hit (null for none). False when the cell shows no window.
bool ClickTarget(const std::vector<HitArea>& hits, int column, int row, POINT* pixel,
                 HWND* closeBox);

}  // namespace tty
