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

// A wide character takes its cell and the next; one that the limit or the grid's edge would
// cut is a blank, and drawing over one half of a wide character blanks the other half, so
// the row never holds half a character.
TEST(CellGrid, WideCharactersTakeTwoCellsAndNeverHalfOfThem) {
  const std::string kanji = "\xE6\x97\xA5";   // U+65E5, wide
  const std::string rocket = "\xF0\x9F\x9A\x80";  // U+1F680, an emoji: wide
  CellGrid grid(8, 4);
  EXPECT_EQ(grid.Text(0, 0, kanji + "a" + rocket, 0, 8), 5);
  EXPECT_EQ(grid.RowText(0), kanji + "a" + rocket + "   ");
  EXPECT_EQ(grid.Text(0, 1, "ab" + kanji + kanji, 0, 5), 5) << "the second one would cross 5";
  EXPECT_EQ(grid.RowText(1), "ab" + kanji + "    ");
  grid.Text(7, 2, kanji, 0, 100);  // its right half would be past the grid
  EXPECT_EQ(grid.RowText(2), "        ");
  grid.Text(0, 3, kanji + kanji + kanji, 0, 8);
  grid.Put(1, 3, "x", 0);  // the right half of the first
  grid.Put(2, 3, "y", 0);  // the left half of the second
  EXPECT_EQ(grid.RowText(3), " xy " + kanji + "  ");
  // Combining marks join the character before them; a lone one is a blank.
  CellGrid marks(4, 1);
  EXPECT_EQ(marks.Text(0, 0, "e\xCC\x81" "a\xE2\x80\x8D" "b", 0, 4), 3);
  EXPECT_EQ(marks.RowText(0), "e\xCC\x81" "ab ") << "a zero-width joiner is not sent";
}

// The terminal moves its cursor on by two after a wide character: the next cell is written
// without a cursor move, and the right half is never written on its own.
TEST(CellGrid, UpdatesStepOverTheRightHalfOfAWideCharacter) {
  CellGrid before(6, 1);
  before.Text(0, 0, "abcdef", 0, 6);
  CellGrid after = before;
  after.Text(1, 0, "\xE6\x97\xA5z", 0, 6);
  EXPECT_EQ(RenderUpdate(&before, after, 0, 0), "\x1b[1;2H\x1b[0m\xE6\x97\xA5z\x1b[1;1H");
  // Back to narrow characters: both halves are written again.
  EXPECT_EQ(RenderUpdate(&after, before, 0, 0), "\x1b[1;2H\x1b[0mbcd\x1b[1;1H");
}

}  // namespace
