// Dialog units to character cells: 4 horizontal units a column, 8 vertical units a row,
// rounded so that the controls of a dialog never share a cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tty/cell_layout.h"
#include "platform/wm/driver.h"

namespace {

// A control in dialog units, converted the way the window manager converts them.
ControlBox Units(int x, int y, int cx, int cy, bool mayWrap = false) {
  // Multiplying before dividing loses the fraction only once. The cases below fit a cell of 6 by
  // 13 pixels, so x = 6 becomes 9 pixels, or 1.5 columns, and is expected in column 2.
  int left = x * WM_CHAR_WIDTH / 4, top = y * WM_CHAR_HEIGHT / 8;
  ControlBox box;
  // Width and height are converted on their own and added to the already truncated corner. A text
  // 19 units high at y = 6 thus spans pixels 9 to 39, exactly three rows of 13, while one of 22
  // units ends at 44 and touches a fourth.
  box.rect = {left, top, left + cx * WM_CHAR_WIDTH / 4, top + cy * WM_CHAR_HEIGHT / 8};
  box.mayWrap = mayWrap;
  return box;
}

// Expected cells are left, top, right, bottom, with right and bottom exclusive: {44, 1, 56, 2} is
// twelve columns on row 1 alone.
struct ControlCase {
  const char* name;
  ControlBox box;
  CellRect cells;
};

// Single controls in a 60 x 16 client area.
const ControlCase kSingle[] = {
    {"button 50 x 14 at 174,6 takes its middle row", Units(174, 6, 50, 14), {44, 1, 56, 2}},
    {"edit 162 x 12 at 6,39", Units(6, 39, 162, 12), {2, 5, 42, 6}},
    {"check box 161 x 10 at 6,56", Units(6, 56, 161, 10), {2, 7, 42, 8}},
    {"one-line text 74 x 8 at 6,27", Units(6, 27, 74, 8, true), {2, 3, 20, 4}},
    {"text of 19 units high takes every row it touches", Units(6, 6, 162, 19, true), {2, 0, 42, 3}},
    {"text of 22 units high", Units(6, 6, 162, 22, true), {2, 0, 42, 4}},
    {"text of three rows exactly", Units(6, 8, 100, 24, true), {2, 1, 27, 4}},
    {"full-width strip at the left edge", Units(0, 101, 230, 8, true), {0, 13, 58, 14}},
    {"a sliver still gets a cell", Units(10, 10, 1, 1), {3, 1, 4, 2}},
    {"a control past the right edge is pulled inside", Units(400, 10, 20, 8), {59, 1, 60, 2}},
};

TEST(CellLayout, SingleControlsMapToCells) {
  for (const ControlCase& c : kSingle) {
    // Each box is laid out alone, so the result shows the rounding and the clamping to the grid
    // without any pressure from neighbours.
    std::vector<CellRect> cells = LayoutControls({c.box}, 60, 16);
    ASSERT_EQ(cells.size(), 1u) << c.name;
    EXPECT_EQ(cells[0], c.cells) << c.name << ": got " << cells[0].left << "," << cells[0].top
                                 << " - " << cells[0].right << "," << cells[0].bottom;
  }
}

// An exact half goes to the higher cell, on both sides of zero: 3 pixels give column 1 and -3 give
// column 0. Division that truncates toward zero would put -4 in column 0 instead of -1.
TEST(CellLayout, PixelEdgesRoundToTheNearestCell) {
  struct { int pixels; int column; int row; } cases[] = {
      {0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {6, 1, 0}, {7, 1, 1}, {-3, 0, 0}, {-4, -1, 0},
      {-7, -1, -1}, {-10, -2, -1}, {130, 22, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PixelToColumn(c.pixels), c.column) << c.pixels;
    EXPECT_EQ(PixelToRow(c.pixels), c.row) << c.pixels;
  }
}

TEST(CellLayout, WindowCellsKeepTheFrameAroundTheClientArea) {
  // A dialog of 230 x 114 units, its frame one cell on each side.
  int width = 230 * WM_CHAR_WIDTH / 4 + 2 * WM_FRAME_X;
  int height = 114 * WM_CHAR_HEIGHT / 8 + 2 * WM_FRAME_Y;
  // The expected size is the client area rounded by itself plus the frame: 57.5 columns become 58
  // and 14.25 rows become 14, and two more each way make 60 by 16.
  CellRect cells = WindowCells({141, 50, 141 + width, 50 + height});
  EXPECT_EQ(cells.left, 24);
  EXPECT_EQ(cells.top, 4);
  EXPECT_EQ(cells.Width(), 60);   // 57.5 columns of client area and the two sides
  EXPECT_EQ(cells.Height(), 16);  // 14.25 rows of client area, caption and bottom edge
}

// Controls that would share a cell after rounding.
struct CrowdCase {
  const char* name;
  std::vector<ControlBox> boxes;
  std::vector<CellRect> cells;
};

// The cases fix who yields when cells collide: a wrapping text gives up a row at the contested
// end, while of two one-row controls the later moves down. In the third case the text spans pixels
// 9 to 44, rows 0 to 3, and the label below starts at pixel 43, also in row 3, so the text shrinks
// to rows 0 to 2.
const CrowdCase kCrowded[] = {
    {"two one-row controls whose middles share a row: the later moves down",
     {Units(6, 0, 80, 8), Units(6, 4, 80, 4)},
     {{2, 0, 22, 1}, {2, 1, 22, 2}}},
    {"side by side on one row stay on it",
     {Units(0, 0, 40, 8), Units(40, 0, 40, 8)},
     {{0, 0, 10, 1}, {10, 0, 20, 1}}},
    {"a tall text gives its last row to the control below",
     {Units(6, 6, 162, 22, true), Units(6, 27, 74, 8, true)},
     {{2, 0, 42, 3}, {2, 3, 20, 4}}},
    {"a tall text gives its first row to the control above",
     {Units(6, 0, 80, 8), Units(6, 4, 80, 24, true)},
     {{2, 0, 22, 1}, {2, 1, 22, 4}}},
    {"a tall text beside a button keeps its rows",
     {Units(6, 6, 162, 22, true), Units(174, 6, 50, 14)},
     {{2, 0, 42, 4}, {44, 1, 56, 2}}},
};

TEST(CellLayout, CrowdedControlsAreRoundedApart) {
  for (const CrowdCase& c : kCrowded) {
    std::vector<CellRect> cells = LayoutControls(c.boxes, 60, 16);
    // Compares the whole list, so the cells must also come back in the order of the boxes.
    EXPECT_EQ(cells, c.cells) << c.name;
  }
}

// The two dialogs of the program and their controls, in dialog units.
struct DialogControl {
  int x, y, cx, cy;
  bool isText;
  // An empty text skips the check that its wrapped lines fit.
  std::string text;
};

// Each pair in neverTogether holds indexes into controls, the smaller first, because the loop
// below meets a pair only with i < j; {12, 11} would exempt nothing.
void ExpectApartAndInside(const std::vector<DialogControl>& controls, int cx, int cy,
                          const std::vector<std::pair<size_t, size_t>>& neverTogether) {
  std::vector<ControlBox> boxes;
  for (const DialogControl& c : controls) boxes.push_back(Units(c.x, c.y, c.cx, c.cy, c.isText));
  // The grid comes from the dialog's own size by the same rounding as single edges: 230 by 114
  // units are 345 by 185 pixels, hence 58 columns and 14 rows.
  int columns = PixelToColumn(cx * WM_CHAR_WIDTH / 4);
  int rows = PixelToRow(cy * WM_CHAR_HEIGHT / 8);
  std::vector<CellRect> cells = LayoutControls(boxes, columns, rows);
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_GE(cells[i].left, 0) << i;
    EXPECT_GE(cells[i].top, 0) << i;
    EXPECT_LE(cells[i].right, columns) << i;
    EXPECT_LE(cells[i].bottom, rows) << i;
    EXPECT_GT(cells[i].Width(), 0) << i;
    EXPECT_GT(cells[i].Height(), 0) << i;
    for (size_t j = i + 1; j < cells.size(); ++j) {
      bool exempt = false;
      for (auto [a, b] : neverTogether) exempt |= (a == i && b == j);
      if (!exempt) {
        EXPECT_FALSE(cells[i].Intersects(cells[j])) << "controls " << i << " and " << j;
      }
    }
    // A text shows whole in its cells.
    if (controls[i].isText && !controls[i].text.empty()) {
      // Measured after the layout, so a text that lost a row to a neighbour must still fit in what
      // it kept.
      EXPECT_LE(WmWrapText(controls[i].text, cells[i].Width()).size(),
                static_cast<size_t>(cells[i].Height()))
          << controls[i].text;
    }
  }
}

// The button at y = 78 is listed before the one at y = 60, so the layout cannot count on controls
// arriving from top to bottom.
TEST(CellLayout, MainDialogControlsNeverShareACell) {
  const std::vector<DialogControl> controls = {
      {6, 6, 162, 19, true, "To unzip all files in setup.exe to the specified folder press the Unzip button."},
      {6, 27, 74, 8, true, "Unzip To Folder: "},
      {6, 39, 162, 12, false, ""},
      {6, 56, 161, 10, false, ""},
      {6, 70, 166, 10, false, ""},
      {174, 6, 50, 14, false, ""},
      {174, 24, 50, 14, false, ""},
      {174, 42, 50, 14, false, ""},
      {174, 78, 50, 14, false, ""},
      {174, 60, 50, 14, false, ""},
      {17, 82, 153, 8, true, ""},
      {0, 101, 230, 8, true, "2 file(s) unzipped successfully"},
      {6, 98, 218, 12, false, ""},
  };
  // The status line and the meter share their strip and are never shown together.
  ExpectApartAndInside(controls, 230, 114, {{11, 12}});
}

// The prompt gets 43 columns and four rows. Its first sentence has 52 characters and wraps to two
// lines, which with the blank line and the request to type fills all four rows, so losing one to
// the edit field would fail.
TEST(CellLayout, PasswordDialogShowsTheWholePrompt) {
  const std::vector<DialogControl> controls = {
      {6, 6, 174, 24, true,
       "This self-extracting Zip file is password protected.\n\nPlease type the password:"},
      {6, 38, 174, 12, false, ""},
      {35, 56, 50, 14, false, ""},
      {101, 56, 50, 14, false, ""},
  };
  // With no exemptions, no two controls here may share a cell.
  ExpectApartAndInside(controls, 186, 76, {});
}

}  // namespace
