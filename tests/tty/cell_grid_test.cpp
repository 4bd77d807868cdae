// The cell grid: clipping to the view, characters per cell, and the escape sequences that
// bring the terminal from one screenful to the next.
#include <gtest/gtest.h>

#include <string>

#include "platform/tty/cell_grid.h"

namespace {

TEST(CellGrid, DrawsInVirtualCellsAndClipsToTheView) {
  CellGrid grid(6, 2);
  grid.SetOrigin(10, 5);
  grid.Text(8, 5, "abcdefghij", 0, 100);  // starts two cells left of the view
  grid.Text(12, 6, "xyz", 0, 14);         // stops at the limit
  grid.Put(16, 6, "!", 0);                // right of the view
  EXPECT_EQ(grid.RowText(0), "cdefgh");
  EXPECT_EQ(grid.RowText(1), "  xy  ");
}

TEST(CellGrid, OneCellPerCharacterAndNoControlBytes) {
  CellGrid grid(8, 1);
  // A two-byte and a three-byte character, a control byte and a stray continuation byte.
  grid.Text(0, 0, "\xC3\xA9t\xE2\x82\xAC\x07\x80z", 0, 8);
  EXPECT_EQ(grid.RowText(0), "\xC3\xA9t\xE2\x82\xAC??z  ");
}

// Controls that come as whole UTF-8 characters reach the terminal as little as raw ones:
// CSI (U+009B), NEL (U+0085) and the right-to-left override (U+202E) and an isolate
// (U+2066), one '?' each; a letter right beside them stays.
TEST(CellGrid, EncodedControlsAndBidiOverridesAreQuestionMarks) {
  CellGrid grid(8, 1);
  grid.Text(0, 0, "a\xC2\x9B" "b\xC2\x85\xE2\x80\xAE\xE2\x81\xA6\xC2\xA0" "c", 0, 8);
  EXPECT_EQ(grid.RowText(0), "a?b???\xC2\xA0" "c");
}

TEST(CellGrid, FirstDrawClearsAndLaterDrawsSendOnlyChangedCells) {
  CellGrid before(10, 3);
  before.Text(0, 0, "hello", 0, 10);
  std::string first = RenderUpdate(nullptr, before, 0, 0);
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "a first draw starts from a clear screen";
  EXPECT_NE(first.find("hello"), std::string::npos);

  CellGrid after = before;
  after.Put(3, 2, "Q", CELL_INVERSE | CELL_UNDERLINE);
  std::string update = RenderUpdate(&before, after, 7, 1);
  // Move to row 3 column 4, set the attributes, the character, reset, park the cursor.
  EXPECT_EQ(update, "\x1b[3;4H\x1b[0;4;7mQ\x1b[0m\x1b[2;8H");
  EXPECT_EQ(RenderUpdate(&after, after, 0, 0), "\x1b[1;1H") << "nothing changed, nothing drawn";
}

TEST(CellGrid, NeighbouringChangesShareOneCursorMove) {
  CellGrid before(10, 1);
  CellGrid after = before;
  after.Text(2, 0, "abc", CELL_BOLD, 10);
  EXPECT_EQ(RenderUpdate(&before, after, 0, 0), "\x1b[1;3H\x1b[0;1mabc\x1b[0m\x1b[1;1H");
}

}  // namespace
