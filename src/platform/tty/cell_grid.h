// A screenful of character cells, and the escape sequences that bring a terminal from one
// screenful to the next.
//
// Cells hold one character each: an ASCII byte or one UTF-8 sequence (names are bytes, and
// Linux names are UTF-8); a byte that starts no valid sequence, and every control that a
// terminal would obey (ScreenSafeText's), is shown as '?'. A wide character (two cells,
// WmCharacterCells) takes its cell and the next, which holds nothing of its own; it is only
// drawn where both cells are inside the grid and the limit, else a blank stands in its
// place, and drawing over either half blanks the other. A combining mark joins the
// character before it in its cell. Drawing happens in the coordinates of the virtual
// screen; the grid shows the part of it that starts at its origin, and everything outside
// is clipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tty/cell_layout.h"

// Cell attributes: SGR 1, 4, 7 (every terminal since the VT100) and 2 (faint, where the
// terminal has it; others ignore it).
constexpr uint8_t CELL_BOLD = 1;
constexpr uint8_t CELL_UNDERLINE = 2;
constexpr uint8_t CELL_INVERSE = 4;
constexpr uint8_t CELL_FAINT = 8;

struct Cell {
  char bytes[8] = {' '};  // the character, and a combining mark after it where one fits
  uint8_t length = 1;
  uint8_t attr = 0;
  uint8_t cells = 1;      // 2: a wide character; 0: the right half of the one before

  bool operator==(const Cell&) const = default;
};

// Splits text into its characters: one per ASCII byte or whole UTF-8 sequence; any other
// byte is a character of its own. Returns the byte offset at which each character starts.
std::vector<size_t> CharacterStarts(std::string_view text);

class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // The virtual cell shown at the grid's top left corner.
  void SetOrigin(int column, int row);
  int originColumn() const { return originColumn_; }
  int originRow() const { return originRow_; }

  // Drawing in virtual coordinates, clipped to the grid.
  void Put(int column, int row, std::string_view character, uint8_t attr);
  void Put(int column, int row, char character, uint8_t attr);
  // Writes text from column on, each character in its cells, stopping before limit (a
  // virtual column, exclusive; a wide character that would cross it leaves a blank); the
  // character that holds byte offset underline (-1: none) is underlined. Returns the
  // column after the last character written.
  int Text(int column, int row, std::string_view text, uint8_t attr, int limit,
           int underline = -1);
  void Fill(const CellRect& rect, char character, uint8_t attr);
  // Sets attr on the cells of rect, keeping their characters.
  void AddAttribute(const CellRect& rect, uint8_t attr);

  // Reading and marking in grid coordinates (0..columns-1, 0..rows-1).
  const Cell& At(int column, int row) const;
  void PutOnScreen(int column, int row, char character, uint8_t attr);
  std::string RowText(int row) const;  // the characters of one row, trailing blanks kept

  bool operator==(const CellGrid&) const = default;

 private:
  Cell* Slot(int column, int row);  // virtual coordinates; null outside
  // Blanks the other half of a wide character of which the cell at (column, row) is one.
  void Unpair(int column, int row);

  int columns_ = 0, rows_ = 0;
  int originColumn_ = 0, originRow_ = 0;
  std::vector<Cell> cells_;
};

// The bytes that turn a terminal showing before into one showing after (same size), and
// leave the cursor at (cursorColumn, cursorRow). With before null (or of another size) the
// screen is cleared and drawn whole.
std::string RenderUpdate(const CellGrid* before, const CellGrid& after, int cursorColumn,
                         int cursorRow);
