// The cell grid and its rendering as VT100 escape sequences.
#include "platform/tty/cell_grid.h"

#include <algorithm>

#include "platform/common/screen_text.h"
#include "platform/wm/driver.h"

namespace {

// Row and column numbers of a cursor move: never negative.
void AppendNumber(std::string* out, int value) {
  // Ten digits are the most a 32-bit int needs, so twelve fit. They come out lowest first (24
  // gives '4', then '2') and are appended backwards; the do-while makes 0 yield one digit.
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out->push_back(digits[--count]);
}

// Takes column and row counted from 0, but the sequence wants the row first and counts from 1:
// column 4, row 2 becomes ESC [3;5H.
void MoveTo(std::string* out, int column, int row) {
  out->append("\x1b[");
  AppendNumber(out, row + 1);
  out->push_back(';');
  AppendNumber(out, column + 1);
  out->push_back('H');
}

// The SGR code of each cell attribute, in the order they are sent.
constexpr struct {
  uint8_t attr;
  char code;
} SGR_CODES[] = {{CELL_BOLD, '1'}, {CELL_FAINT, '2'}, {CELL_UNDERLINE, '4'}, {CELL_INVERSE, '7'}};

// Begins with 0, which switches everything off, so attributes of the previous cell cannot linger:
// bold with inverse gives ESC [0;1;7m, and attr 0 gives a plain reset.
void SetAttributes(std::string* out, uint8_t attr) {
  out->append("\x1b[0");
  for (const auto& sgr : SGR_CODES) {
    if (!(attr & sgr.attr)) continue;
    out->push_back(';');
    out->push_back(sgr.code);
  }
  out->push_back('m');
}

}  // namespace

std::vector<size_t> CharacterStarts(std::string_view text) { return Utf8CharacterStarts(text); }

CellGrid::CellGrid(int columns, int rows)
    : columns_(std::max(0, columns)), rows_(std::max(0, rows)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {}

void CellGrid::SetOrigin(int column, int row) {
  originColumn_ = column;
  originRow_ = row;
}

// With the origin at (10, 5) and 80 columns, virtual cell (12, 6) is index 1 * 80 + 2 = 82. The
// drawing methods rely on the null result for their clipping.
Cell* CellGrid::Slot(int column, int row) {
  column -= originColumn_;
  row -= originRow_;
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
  return &cells_[static_cast<size_t>(row) * columns_ + column];
}

void CellGrid::Unpair(int column, int row) {
  Cell* cell = Slot(column, row);
  if (!cell) return;
  int other = cell->cells == 2 ? column + 1 : cell->cells == 0 ? column - 1 : column;
  if (other == column) return;
  if (Cell* half = Slot(other, row)) *half = Cell{.attr = half->attr};
}

void CellGrid::Put(int column, int row, std::string_view character, uint8_t attr) {
  if (character.empty()) character = " ";
  unsigned char lead = static_cast<unsigned char>(character[0]);
  size_t length = lead < 0x80 ? 1 : Utf8SequenceLength(character, 0);
  Cell made{.attr = attr};
  int cells = 1;
  if (length == 0 || length > character.size() ||
      IsScreenControl(character.substr(0, length))) {
    made.bytes[0] = '?';  // controls and broken sequences never reach the terminal
  } else if ((cells = WmCharacterCells(character.substr(0, length))) > 0) {
    std::copy_n(character.data(), length, made.bytes);
    made.length = static_cast<uint8_t>(length);
  }  // a lone mark is a blank: it has no character to join
  Cell* cell = Slot(column, row);
  Cell* right = cells == 2 ? Slot(column + 1, row) : nullptr;
  if (cells == 2 && (!cell || !right)) {
    // Half of it would be outside the grid: a blank in each half that is inside.
    made = Cell{.attr = attr};
    if (right) {
      Unpair(column + 1, row);
      *right = made;
    }
    right = nullptr;
  }
  if (!cell) return;
  Unpair(column, row);
  *cell = made;
  if (!right) return;
  if (right->cells == 2) Unpair(column + 1, row);  // the left half of another
  cell->cells = 2;
  *right = Cell{.bytes = {}, .length = 0, .attr = attr, .cells = 0};
}

void CellGrid::Put(int column, int row, char character, uint8_t attr) {
  Put(column, row, std::string_view(&character, 1), attr);
}

int CellGrid::Text(int column, int row, std::string_view text, uint8_t attr, int limit,
                   int underline) {
  Cell* last = nullptr;  // the cell of the character before, which a mark joins
  for (size_t pos = 0; pos < text.size() && column < limit;) {
    size_t end = pos + std::max<size_t>(1, Utf8SequenceLength(text, pos));
    std::string_view character = text.substr(pos, end - pos);
    int cells = WmCharacterCells(character);
    if (cells == 0) {
      // Marks of no cell of their own; the general punctuation's joiners, marks and
      // isolates are not shown.
      bool punctuation = character.size() == 3 && character[0] == '\xE2' &&
                         (character[1] == '\x80' || character[1] == '\x81');
      if (last && !punctuation && last->length + character.size() <= sizeof last->bytes) {
        std::copy(character.begin(), character.end(), last->bytes + last->length);
        last->length = static_cast<uint8_t>(last->length + character.size());
      }
      pos = end;
      continue;
    }
    if (column + cells > limit) {
      Put(column++, row, ' ', attr);  // a wide character that the limit would cut
      break;
    }
    bool marked = underline >= 0 && static_cast<size_t>(underline) >= pos &&
                  static_cast<size_t>(underline) < end;
    Put(column, row, character, attr | (marked ? CELL_UNDERLINE : 0));
    last = Slot(column, row);
    if (last && last->bytes[0] == '?' && last->length == 1) last = nullptr;
    column += cells;
    pos = end;
  }
  return column;
}

void CellGrid::Fill(const CellRect& rect, char character, uint8_t attr) {
  for (int row = rect.top; row < rect.bottom; ++row)
    for (int column = rect.left; column < rect.right; ++column)
      Put(column, row, character, attr);
}

void CellGrid::AddAttribute(const CellRect& rect, uint8_t attr) {
  for (int row = rect.top; row < rect.bottom; ++row)
    for (int column = rect.left; column < rect.right; ++column)
      if (Cell* cell = Slot(column, row)) cell->attr |= attr;
}

const Cell& CellGrid::At(int column, int row) const {
  // Static, so the reference returned for a position outside the grid stays valid after the call.
  static const Cell blank;
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return blank;
  return cells_[static_cast<size_t>(row) * columns_ + column];
}

void CellGrid::PutOnScreen(int column, int row, char character, uint8_t attr) {
  // Adds the origin that Slot subtracts again, so the position is relative to the grid wherever
  // its origin lies.
  Put(column + originColumn_, row + originRow_, character, attr);
}

std::string CellGrid::RowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const Cell& cell = At(column, row);
    text.append(cell.bytes, cell.length);
  }
  return text;
}

std::string RenderUpdate(const CellGrid* before, const CellGrid& after, int cursorColumn,
                         int cursorRow) {
  bool whole = !before || before->columns() != after.columns() ||
               before->rows() != after.rows();
  std::string out;
  if (whole) out.append("\x1b[0m\x1b[H\x1b[2J");
  // Where the terminal's cursor is, and the attributes it writes with; -1 when unknown.
  int atColumn = whole ? 0 : -1, atRow = whole ? 0 : -1;
  int attr = whole ? 0 : -1;
  for (int row = 0; row < after.rows(); ++row) {
    for (int column = 0; column < after.columns(); ++column) {
      const Cell& cell = after.At(column, row);
      // The right half of a wide character went with its left.
      if (cell.cells == 0) continue;
      if (whole ? cell == Cell{} : cell == before->At(column, row)) continue;
      if (atColumn != column || atRow != row) MoveTo(&out, column, row);
      if (cell.attr != attr) {
        SetAttributes(&out, cell.attr);
        attr = cell.attr;
      }
      out.append(cell.bytes, cell.length);
      // Autowrap is off, so the cursor stays in the last column once it gets there.
      atColumn = column + cell.cells < after.columns() ? column + cell.cells : -1;
      atRow = row;
    }
  }
  // Every update leaves the attributes off, so the next one knows where it starts.
  if (attr > 0) out.append("\x1b[0m");
  MoveTo(&out, std::clamp(cursorColumn, 0, std::max(0, after.columns() - 1)),
         std::clamp(cursorRow, 0, std::max(0, after.rows() - 1)));
  return out;
}
