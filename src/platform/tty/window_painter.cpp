// Painting of frames, captions, standard controls and self-drawn controls into cells.
//
// A screen is painted in two walks over the tree. The first places every visible window in
// cells (a dialog's controls through LayoutControls) and notes them as the hits, which also
// tells where the view must stand; the second describes each window again into the one view
// that the painter keeps and draws it. Nothing of a window is copied on the way but its
// place.
#include "platform/tty/window_painter.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "platform/common/screen_text.h"
#include "platform/gdi.h"
#include "platform/wm/driver.h"

namespace tty {
namespace {

// What the caption row holds besides the caption's own text: the blank before it, with
// the word that a message box shows for its icon (by MB_ICON* >> 4; none for the others),
// the busy mark and the close box.
constexpr char CAPTION_STARTS[][16] = {" ", " [Stop] ", " [Question] ", " [Warning] ",
                                       " [Information] "};
constexpr char kBusyMark[] = " (busy) ";
constexpr char kCloseBox[] = "[X]";
constexpr int kBusyCells = sizeof kBusyMark - 1;
constexpr int kCloseBoxCells = sizeof kCloseBox - 1;

// The frames' characters in ASCII, in single lines and in double lines (the window that
// takes the keys, where the terminal has line drawing): the edges across and down, then
// the corners top left, top right, bottom left, bottom right. Each takes one cell.
constexpr char FRAMES[3][6][4] = {
    {"-", "|", "+", "+", "+", "+"},
    {"\u2500", "\u2502", "\u250c", "\u2510", "\u2514", "\u2518"},
    {"\u2550", "\u2551", "\u2554", "\u2557", "\u255a", "\u255d"}};
// A push button's edges: disabled, default, any other.
constexpr char BUTTON_EDGES[][3] = {"--", "<>", "[]"};

// The cells of the bytes [from, to) of text.
int Cells(std::string_view text, size_t from, size_t to) {
  return WmTextCells(text.substr(from, to - from));
}

// The byte offset after the first characters of text that take at least cells cells; the
// cells taken beyond that (the right half of a wide character cut) in *over.
size_t SkipCells(std::string_view text, int cells, int* over) {
  size_t pos = 0;
  int skipped = 0;
  while (skipped < cells && pos < text.size()) {
    size_t next = NextCharacter(text, pos);
    skipped += Cells(text, pos, next);
    pos = next;
  }
  *over = std::max(0, skipped - cells);
  return pos;
}

// The caption as the row shows it, from column on: a message box's icon word first, a
// blank around. Returns the column after it.
int WriteCaption(CellGrid& grid, int column, int row, std::string_view caption,
                 UINT boxStyle, uint8_t attr, int limit) {
  UINT icon = (boxStyle & MB_ICONMASK) >> 4;
  column = grid.Text(column, row, CAPTION_STARTS[icon < std::size(CAPTION_STARTS) ? icon : 0],
                     attr, limit);
  column = grid.Text(column, row, caption, attr, limit);
  return grid.Text(column, row, " ", attr, limit);
}

// The window being placed or drawn: one view, described again for each window, so that
// its strings keep their room from one window and one screen to the next.
WmWindowView view;

// Where the view of size cells starts along one axis: the window from start to end whole
// where it fits, else its start, moved on as far as the focus needs.
int ViewOrigin(int start, int end, int focusStart, int focusEnd, int size) {
  int origin = 0;
  if (end > size) origin = end - size;
  if (start < origin) origin = start;
  if (focusEnd > origin + size) origin = focusEnd - size;
  if (focusStart < origin) origin = focusStart;
  return origin;
}

class Painter {
 public:
  Painter(PaintedScreen* screen, bool lineDrawing)
      : columns_(screen->grid.columns()), rows_(screen->grid.rows()), screen_(*screen),
        grid_(screen->grid), lineDrawing_(lineDrawing) {}
  void Paint();

 private:
  void Place();
  void DrawFrame(const CellRect& w, bool active, bool frontmost);
  void DrawControl(const CellRect& c, bool active);
  void DrawStatic(const CellRect& c, uint8_t attr);
  void DrawLabel(int column, int row, int limit, bool focused, uint8_t attr);
  void DrawButton(const CellRect& c, bool focused, uint8_t attr);
  void DrawCheckBox(const CellRect& c, bool focused, uint8_t attr);
  void DrawEdit(const CellRect& c, bool focused, uint8_t attr);
  void DrawCustom(const CellRect& c, uint8_t attr);
  void DrawClipMarks(const CellRect& window);
  void SetCursor(int column, int row) {  // in virtual cells until the view is known
    screen_.cursorColumn = column;
    screen_.cursorRow = row;
  }

  int columns_, rows_;
  PaintedScreen& screen_;
  CellGrid& grid_;
  bool lineDrawing_;
  HWND active_ = nullptr;   // the window that takes the keys
  size_t frontmost_ = 0;    // the hit of the frontmost window
  CellRect followed_;       // the window that the view follows, and in it the focus
  CellRect focus_;
  bool followsActive_ = false;
};

// Places the windows, back to front: each top-level window, its close box, its controls.
// The view shows the whole of the window that takes the keys where it fits (else the
// frontmost window); where it does not, its left (top) edge, moved on as far as the
// focused control needs.
void Painter::Place() {
  std::vector<HitArea>& hits = screen_.hits;
  std::vector<ControlBox> boxes;
  for (HWND hwnd : WmTopLevelWindows()) {
    if (!WmDescribe(hwnd, &view) || !view.visible) continue;
    CellRect w = WindowCells(view.rect);
    bool active = hwnd == active_ && view.enabled;
    frontmost_ = hits.size();
    hits.push_back({w, hwnd, view.rect, false});
    if ((view.style & WS_SYSMENU) && w.Width() >= 8)
      hits.push_back({{w.right - 1 - kCloseBoxCells, w.top, w.right - 1, w.top + 1}, hwnd,
                      view.rect, true});
    int clientLeft = view.rect.left + WM_FRAME_X;
    int clientTop = view.rect.top + WM_FRAME_Y;
    size_t first = hits.size();
    size_t focused = 0;  // the focused control's hit, 0 for none
    boxes.clear();
    for (HWND child : WmChildWindows(hwnd)) {
      if (!WmDescribe(child, &view) || !view.visible) continue;
      const RECT& r = view.rect;
      boxes.push_back({{r.left - clientLeft, r.top - clientTop, r.right - clientLeft,
                        r.bottom - clientTop},
                       view.kind == WmKind::Static});
      if (view.focused) focused = hits.size();
      hits.push_back({{}, child, r, false});
    }
    std::vector<CellRect> cells = LayoutControls(boxes, w.Width() - 2, w.Height() - 2);
    for (size_t i = 0; i < cells.size(); ++i) {
      const CellRect& c = cells[i];
      hits[first + i].cells = {c.left + w.left + 1, c.top + w.top + 1, c.right + w.left + 1,
                               c.bottom + w.top + 1};
    }
    if (active || !followsActive_) {
      followed_ = w;
      focus_ = focused ? hits[focused].cells : w;
      followsActive_ = active;
    }
  }
  if (!hits.empty())
    grid_.SetOrigin(
        ViewOrigin(followed_.left, followed_.right, focus_.left, focus_.right, columns_),
        ViewOrigin(followed_.top, followed_.bottom, focus_.top, focus_.bottom, rows_));
}

void Painter::DrawFrame(const CellRect& w, bool active, bool frontmost) {
  uint8_t frameAttr = active ? 0 : CELL_FAINT;
  const auto& frame = FRAMES[lineDrawing_ ? 1 + active : 0];
  for (int row = w.top; row < w.bottom; ++row) {
    bool top = row == w.top, bottom = row == w.bottom - 1;
    for (int column = w.left; column < w.right; ++column) {
      bool left = column == w.left, right = column == w.right - 1;
      if (!(top || bottom || left || right)) {
        grid_.Put(column, row, ' ', 0);
        continue;
      }
      int part = top || bottom ? (left || right ? 2 + right + 2 * bottom : 0) : 1;
      grid_.Put(column, row, frame[part], frameAttr);
    }
  }
  // The caption row: icon word, caption, busy mark, close box (CaptionCells counts them).
  int end = w.right - 1;
  if ((view.style & WS_SYSMENU) && w.Width() >= 8) {
    end -= kCloseBoxCells;
    grid_.Text(end, w.top, kCloseBox, frameAttr, w.right - 1);
  }
  if (frontmost && WmCursor() == IDC_WAIT) {
    end = std::max(w.left + 1, end - kBusyCells);
    grid_.Text(end, w.top, kBusyMark, CELL_BOLD, w.right - 1);
  }
  WriteCaption(grid_, w.left + 1, w.top, view.text, view.isMessageBox ? view.boxStyle : 0,
               active ? CELL_INVERSE : CELL_FAINT, end);
  if (active) SetCursor(w.left + 2, w.top);
}

void Painter::DrawStatic(const CellRect& c, uint8_t attr) {
  const std::string& label = view.label;
  std::vector<std::string> lines = WmWrapText(label, c.Width());
  size_t searchFrom = 0;
  int shown = std::min(static_cast<int>(lines.size()), c.Height());
  for (int i = 0; i < shown; ++i) {
    const std::string& line = lines[i];
    size_t offset = label.find(line, searchFrom);
    if (offset == std::string::npos) offset = searchFrom;
    searchFrom = offset + line.size();
    int free = c.Width() - WmTextCells(line);
    DWORD align = view.style & SS_ALIGN_MASK;
    int column = c.left;
    if (align == SS_CENTER) column += std::max(0, free / 2);
    else if (align == SS_RIGHT) column += std::max(0, free);
    grid_.Text(column, c.top + i, line, attr, c.right,
               view.underline - static_cast<int>(offset));
  }
}

// A button's or check box's label: inverse while it has the focus, its mnemonic underlined
// while it can be chosen.
void Painter::DrawLabel(int column, int row, int limit, bool focused, uint8_t attr) {
  grid_.Text(column, row, view.label, attr | (focused ? CELL_INVERSE : 0), limit,
             view.enabled ? view.underline : -1);
}

void Painter::DrawButton(const CellRect& c, bool focused, uint8_t attr) {
  const char* edges = BUTTON_EDGES[!view.enabled ? 0 : view.isDefault ? 1 : 2];
  attr |= (view.enabled ? 0 : CELL_FAINT) | (view.isDefault ? CELL_BOLD : 0);
  grid_.Put(c.left, c.top, edges[0], attr);
  if (c.Width() > 1) grid_.Put(c.right - 1, c.top, edges[1], attr);
  int inner = std::max(0, c.Width() - 2);
  int column = c.left + 1 + std::max(0, (inner - WmTextCells(view.label)) / 2);
  DrawLabel(column, c.top, c.right - 1, focused, attr);
  if (view.pressed) grid_.AddAttribute(c, CELL_INVERSE);
  if (focused) SetCursor(column, c.top);
}

void Painter::DrawCheckBox(const CellRect& c, bool focused, uint8_t attr) {
  attr |= view.enabled ? 0 : CELL_FAINT;
  grid_.Text(c.left, c.top, view.checked ? "[x]" : "[ ]",
             attr | (view.pressed ? CELL_INVERSE : 0), c.right);
  DrawLabel(c.left + 4, c.top, c.right, focused, attr);
  if (focused) SetCursor(c.left + 1, c.top);
}

// The field between its two edge cells; an edge shows '<' or '>' where text goes on
// beyond it, so a long folder can be read by moving through it. Columns count cells: the
// view starts where the window manager scrolled to, moved on until the caret's character
// fits.
void Painter::DrawEdit(const CellRect& c, bool focused, uint8_t attr) {
  std::string_view text = view.text;
  attr |= view.enabled ? 0 : CELL_FAINT;
  int inner = std::max(1, c.Width() - 2);
  size_t caret = CharacterStartAt(text, static_cast<size_t>(std::max(0, view.caret)));
  size_t first = std::min(CharacterStartAt(text, static_cast<size_t>(std::max(0, view.scroll))), caret);
  int caretCells = caret < text.size() ? Cells(text, caret, NextCharacter(text, caret)) : 1;
  while (first < caret && Cells(text, first, caret) + caretCells > inner)
    first = NextCharacter(text, first);
  grid_.Put(c.left, c.top, first > 0 ? '<' : '[', attr);
  grid_.Put(c.right - 1, c.top, Cells(text, first, text.size()) > inner ? '>' : ']', attr);
  int column = c.left + 1;  // where the first character shown stands
  grid_.Text(column, c.top, text.substr(first), attr, column + inner);
  if (!focused) return;
  // The selection, as far as it is shown.
  auto place = [&](int offset) {
    size_t at = CharacterStartAt(text, static_cast<size_t>(std::max(0, offset)));
    return column + std::min(inner, at > first ? Cells(text, first, at) : 0);
  };
  grid_.AddAttribute({place(std::min(view.selStart, view.selEnd)), c.top,
                      place(std::max(view.selStart, view.selEnd)), c.top + 1},
                     CELL_INVERSE);
  SetCursor(column + Cells(text, first, caret), c.top);
}

// A self-drawn control: its last paint's text outputs, placed in proportion to its width.
// An opaque rectangle in the highlight colour becomes inverse video, so the meter's two
// rectangles show as a bar with the text running across it.
void Painter::DrawCustom(const CellRect& c, uint8_t attr) {
  CellRect inner = c;
  if ((view.style & WS_BORDER) && c.Width() > 2) {
    // Its frame, in a row of its own: the two sides.
    grid_.Put(c.left, c.top, lineDrawing_ ? FRAMES[1][1] : "[", attr);
    grid_.Put(c.right - 1, c.top, lineDrawing_ ? FRAMES[1][1] : "]", attr);
    ++inner.left;
    --inner.right;
  }
  int width = 1;
  for (const WmTextOut& out : view.drawing) width = std::max(width, out.rect.right);
  auto column = [&](int x) {
    return inner.left + PixelToColumn(x * inner.Width() * WM_CHAR_WIDTH / width);
  };
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (const WmTextOut& out : view.drawing) {
    uint8_t outAttr = attr | (out.backColour == highlight ? CELL_INVERSE : 0);
    int left = std::max(inner.left, column(out.rect.left));
    int right = std::min(inner.right, column(out.rect.right));
    if (out.options & ETO_OPAQUE) grid_.Fill({left, inner.top, right, inner.top + 1}, ' ', outAttr);
    int start = column(out.x);
    if ((out.align & TA_CENTER) == TA_CENTER) start -= WmTextCells(out.text) / 2;
    // The characters left of the rectangle are clipped away; a wide one cut there leaves
    // its cell as it is.
    int skip = std::max(0, left - start), over;
    size_t from = SkipCells(out.text, skip, &over);
    grid_.Text(start + skip + over, inner.top, std::string_view(out.text).substr(from), outAttr,
               right);
  }
}

void Painter::DrawControl(const CellRect& c, bool active) {
  uint8_t attr = active ? 0 : CELL_FAINT;
  bool focused = view.focused && active;
  switch (view.kind) {
    case WmKind::Static: DrawStatic(c, attr | (view.enabled ? 0 : CELL_FAINT)); break;
    case WmKind::PushButton: DrawButton(c, focused, attr); break;
    case WmKind::CheckBox: DrawCheckBox(c, focused, attr); break;
    case WmKind::Edit: DrawEdit(c, focused, attr); break;
    case WmKind::Custom: DrawCustom(c, attr); break;
    case WmKind::Dialog: break;
  }
}

// The marks go on the frame only (the caption row, the bottom edge, the sides), so that
// they never hide a control.
void Painter::DrawClipMarks(const CellRect& w) {
  int left = w.left - grid_.originColumn(), right = w.right - grid_.originColumn();
  int top = w.top - grid_.originRow(), bottom = w.bottom - grid_.originRow();
  for (int row : {top, bottom - 1}) {
    if (row < 0 || row >= rows_) continue;
    if (left < 0) grid_.PutOnScreen(0, row, '<', CELL_BOLD);
    if (right > columns_) grid_.PutOnScreen(columns_ - 1, row, '>', CELL_BOLD);
  }
  for (int column : {left, right - 1}) {
    int shown = std::clamp(column, 0, columns_ - 1);
    if (top < 0) grid_.PutOnScreen(shown, 0, '^', CELL_BOLD);
    if (bottom > rows_) grid_.PutOnScreen(shown, rows_ - 1, 'v', CELL_BOLD);
  }
}

void Painter::Paint() {
  active_ = WmActiveWindow();
  Place();
  const HitArea* frontmost = screen_.hits.empty() ? nullptr : &screen_.hits[frontmost_];
  bool active = false;  // of the top-level window whose controls are being drawn
  for (const HitArea& hit : screen_.hits) {
    if (hit.closeBox || !WmDescribe(hit.hwnd, &view)) continue;
    if (view.parent) {
      DrawControl(hit.cells, active);
      continue;
    }
    active = hit.hwnd == active_ && view.enabled;
    DrawFrame(hit.cells, active, &hit == frontmost);
  }
  if (followsActive_) DrawClipMarks(followed_);
  screen_.cursorColumn -= grid_.originColumn();
  screen_.cursorRow -= grid_.originRow();
}

}  // namespace

PaintedScreen PaintScreen(int columns, int rows, bool lineDrawing) {
  PaintedScreen screen{CellGrid(columns, rows), 0, 0, {}};
  Painter(&screen, lineDrawing).Paint();
  return screen;
}

int CaptionCells(std::string_view caption, DWORD style, UINT boxStyle) {
  // The caption measured by writing it into a grid of no cells; then the corners and the
  // busy mark.
  CellGrid none;
  int cells = WriteCaption(none, 0, 0, caption, boxStyle, 0, INT_MAX) + 2 + kBusyCells;
  if (style & WS_SYSMENU) cells += kCloseBoxCells;
  return cells;
}

bool ClickTarget(const std::vector<HitArea>& hits, int column, int row, POINT* pixel,
                 HWND* closeBox) {
  *closeBox = nullptr;
  // From the front: a control before its close box before its window.
  for (auto at = hits.rbegin(); at != hits.rend(); ++at) {
    const HitArea& hit = *at;
    if (!hit.cells.Contains(column, row)) continue;
    if (hit.closeBox) {
      *closeBox = hit.hwnd;
      return true;
    }
    // The point inside the window that corresponds to the cell, in proportion, so that a
    // control whose cells were moved by the rounding still gets the click.
    const RECT& p = hit.pixels;
    int width = std::max(1, p.right - p.left), height = std::max(1, p.bottom - p.top);
    int across = (2 * (column - hit.cells.left) + 1) * width / (2 * std::max(1, hit.cells.Width()));
    int down = (2 * (row - hit.cells.top) + 1) * height / (2 * std::max(1, hit.cells.Height()));
    pixel->x = p.left + std::clamp(across, 0, width - 1);
    pixel->y = p.top + std::clamp(down, 0, height - 1);
    return true;
  }
  return false;
}

}  // namespace tty
