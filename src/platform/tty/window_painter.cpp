// Painting of frames, captions, standard controls and self-drawn controls into cells.
#include "platform/tty/window_painter.h"

#include <algorithm>
#include <string>

#include "platform/gdi.h"
#include "platform/wm/driver.h"

namespace tty {
namespace {

constexpr UINT ICON_MASK = 0x00F0;
constexpr DWORD SS_ALIGN_MASK = 0x0003;
constexpr DWORD SS_RIGHT = 0x0002;

// The word a message box shows for its icon, or null for none.
const char* IconWord(UINT boxStyle) {
  switch (boxStyle & ICON_MASK) {
    case 0x10: return "Stop";
    case 0x20: return "Question";
    case 0x30: return "Warning";
    case 0x40: return "Information";
    default: return nullptr;
  }
}

// What the caption row holds besides the caption's own text.
constexpr char kBusyMark[] = " (busy) ";
constexpr char kCloseBox[] = "[X]";

// The caption as the row shows it: a message box's icon word first, a blank around.
std::string CaptionText(const std::string& caption, UINT boxStyle) {
  std::string text = " ";
  if (const char* word = IconWord(boxStyle)) {
    text += '[';
    text += word;
    text += "] ";
  }
  text += caption;
  text += ' ';
  return text;
}

int CharacterCount(const std::string& text) {
  return static_cast<int>(CharacterStarts(text).size());
}

// The index of the character that holds byte offset in text; the count of characters for
// an offset at or past the end (a caret after the last character).
int CharacterAt(const std::string& text, int offset) {
  std::vector<size_t> starts = CharacterStarts(text);
  if (offset <= 0) return 0;
  if (static_cast<size_t>(offset) >= text.size()) return static_cast<int>(starts.size());
  auto after = std::upper_bound(starts.begin(), starts.end(), static_cast<size_t>(offset));
  return static_cast<int>(after - starts.begin()) - 1;
}

// One window as it is about to be drawn.
struct Shown {
  WmWindowView view;
  CellRect cells;  // virtual cells
};

struct TopWindow {
  Shown frame;
  std::vector<Shown> controls;
  bool active = false;
};

class Painter {
 public:
  Painter(int columns, int rows) : columns_(columns), rows_(rows) {}
  PaintedScreen Paint();

 private:
  void Collect();
  void ChooseOrigin();
  void DrawFrame(const TopWindow& top, bool frontmost);
  void DrawControl(const Shown& control, bool active);
  void DrawStatic(const Shown& control, uint8_t attr);
  void DrawButton(const Shown& control, bool active, uint8_t attr);
  void DrawCheckBox(const Shown& control, bool active, uint8_t attr);
  void DrawEdit(const Shown& control, bool active, uint8_t attr);
  void DrawCustom(const Shown& control, uint8_t attr);
  void DrawClipMarks(const CellRect& window);
  void SetCursor(int column, int row) {
    cursorColumn_ = column;
    cursorRow_ = row;
    cursorSet_ = true;
  }

  int columns_, rows_;
  std::vector<TopWindow> tops_;
  PaintedScreen screen_;
  int cursorColumn_ = 0, cursorRow_ = 0;
  bool cursorSet_ = false;
};

void Painter::Collect() {
  HWND active = WmActiveWindow();
  for (HWND hwnd : WmTopLevelWindows()) {
    TopWindow top;
    if (!WmDescribe(hwnd, &top.frame.view) || !top.frame.view.visible) continue;
    top.frame.cells = WindowCells(top.frame.view.rect);
    top.active = hwnd == active && top.frame.view.enabled;
    int clientLeft = top.frame.view.rect.left + WM_FRAME_X;
    int clientTop = top.frame.view.rect.top + WM_FRAME_Y;
    std::vector<ControlBox> boxes;
    for (HWND child : WmChildWindows(hwnd)) {
      Shown control;
      if (!WmDescribe(child, &control.view) || !control.view.visible) continue;
      const RECT& r = control.view.rect;
      ControlBox box;
      box.rect = {r.left - clientLeft, r.top - clientTop, r.right - clientLeft,
                  r.bottom - clientTop};
      box.mayWrap = control.view.kind == WmKind::Static;
      boxes.push_back(box);
      top.controls.push_back(std::move(control));
    }
    std::vector<CellRect> cells =
        LayoutControls(boxes, top.frame.cells.Width() - 2, top.frame.cells.Height() - 2);
    for (size_t i = 0; i < cells.size(); ++i) {
      CellRect& c = cells[i];
      top.controls[i].cells = {c.left + top.frame.cells.left + 1, c.top + top.frame.cells.top + 1,
                               c.right + top.frame.cells.left + 1,
                               c.bottom + top.frame.cells.top + 1};
    }
    tops_.push_back(std::move(top));
  }
}

// The view shows the whole of the window that takes the keys where it fits; where it does
// not, its left (top) edge, moved on as far as the focused control needs.
void Painter::ChooseOrigin() {
  const TopWindow* focusTop = nullptr;
  for (const TopWindow& top : tops_)
    if (top.active) focusTop = &top;
  if (!focusTop && !tops_.empty()) focusTop = &tops_.back();
  int originColumn = 0, originRow = 0;
  if (focusTop) {
    const CellRect& w = focusTop->frame.cells;
    CellRect focus = w;
    for (const Shown& control : focusTop->controls)
      if (control.view.focused) focus = control.cells;
    auto fit = [](int start, int end, int focusStart, int focusEnd, int size) {
      int origin = 0;
      if (end > size) origin = end - size;
      if (start < origin) origin = start;
      if (focusEnd > origin + size) origin = focusEnd - size;
      if (focusStart < origin) origin = focusStart;
      return origin;
    };
    originColumn = fit(w.left, w.right, focus.left, focus.right, columns_);
    originRow = fit(w.top, w.bottom, focus.top, focus.bottom, rows_);
  }
  screen_.grid.SetOrigin(originColumn, originRow);
}

void Painter::DrawFrame(const TopWindow& top, bool frontmost) {
  CellGrid& grid = screen_.grid;
  const CellRect& w = top.frame.cells;
  const WmWindowView& view = top.frame.view;
  uint8_t frameAttr = top.active ? 0 : CELL_FAINT;
  grid.Fill(w, ' ', 0);
  for (int column = w.left; column < w.right; ++column) {
    grid.Put(column, w.top, "-", frameAttr);
    grid.Put(column, w.bottom - 1, "-", frameAttr);
  }
  for (int row = w.top; row < w.bottom; ++row) {
    grid.Put(w.left, row, "|", frameAttr);
    grid.Put(w.right - 1, row, "|", frameAttr);
  }
  for (int column : {w.left, w.right - 1})
    for (int row : {w.top, w.bottom - 1}) grid.Put(column, row, "+", frameAttr);

  // The caption row: icon word, caption, busy mark, close box (CaptionCells counts them).
  int end = w.right - 1;
  bool closeBox = (view.style & WS_SYSMENU) && w.Width() >= 8;
  if (closeBox) {
    end = w.right - 1 - static_cast<int>(sizeof kCloseBox - 1);
    grid.Text(end, w.top, kCloseBox, frameAttr, w.right - 1);
    HitArea hit;
    hit.cells = {end, w.top, end + 3, w.top + 1};
    hit.hwnd = view.hwnd;
    hit.pixels = view.rect;
    hit.closeBox = true;
    screen_.hits.push_back(hit);
  }
  std::string caption = CaptionText(view.text, view.isMessageBox ? view.boxStyle : 0);
  if (frontmost && WmCursor() == IDC_WAIT) {
    end = std::max(w.left + 1, end - static_cast<int>(sizeof kBusyMark - 1));
    grid.Text(end, w.top, kBusyMark, CELL_BOLD, w.right - 1);
  }
  uint8_t captionAttr = top.active ? CELL_INVERSE : CELL_FAINT;
  grid.Text(w.left + 1, w.top, caption, captionAttr, end);
  if (!cursorSet_ && top.active) SetCursor(w.left + 2, w.top);
}

void Painter::DrawStatic(const Shown& control, uint8_t attr) {
  const WmWindowView& view = control.view;
  const CellRect& c = control.cells;
  std::vector<std::string> lines = WmWrapText(view.label, c.Width());
  size_t searchFrom = 0;
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < c.Height(); ++i) {
    const std::string& line = lines[i];
    size_t offset = view.label.find(line, searchFrom);
    if (offset == std::string::npos) offset = searchFrom;
    searchFrom = offset + line.size();
    int count = CharacterCount(line);
    int column = c.left;
    DWORD align = view.style & SS_ALIGN_MASK;
    if (align == SS_CENTER) column += std::max(0, (c.Width() - count) / 2);
    else if (align == SS_RIGHT) column += std::max(0, c.Width() - count);
    int row = c.top + static_cast<int>(i);
    screen_.grid.Text(column, row, line, attr, c.right);
    if (view.underline >= 0 && static_cast<size_t>(view.underline) >= offset &&
        static_cast<size_t>(view.underline) < offset + line.size()) {
      int at = column + CharacterAt(line, static_cast<int>(view.underline - offset));
      screen_.grid.AddAttribute({at, row, at + 1, row + 1}, CELL_UNDERLINE);
    }
  }
}

void Painter::DrawButton(const Shown& control, bool active, uint8_t attr) {
  const WmWindowView& view = control.view;
  const CellRect& c = control.cells;
  CellGrid& grid = screen_.grid;
  bool enabled = view.enabled;
  const char* open = !enabled ? "-" : view.isDefault ? "<" : "[";
  const char* close = !enabled ? "-" : view.isDefault ? ">" : "]";
  uint8_t edgeAttr = attr | (enabled ? 0 : CELL_FAINT) | (view.isDefault ? CELL_BOLD : 0);
  grid.Put(c.left, c.top, open, edgeAttr);
  if (c.Width() > 1) grid.Put(c.right - 1, c.top, close, edgeAttr);
  int inner = std::max(0, c.Width() - 2);
  int count = CharacterCount(view.label);
  int column = c.left + 1 + std::max(0, (inner - count) / 2);
  uint8_t labelAttr = attr | (enabled ? 0 : CELL_FAINT) | (view.isDefault ? CELL_BOLD : 0);
  if (view.focused && active) labelAttr |= CELL_INVERSE;
  grid.Text(column, c.top, view.label, labelAttr, c.right - 1);
  if (view.underline >= 0 && enabled) {
    int at = column + CharacterAt(view.label, view.underline);
    if (at < c.right - 1) grid.AddAttribute({at, c.top, at + 1, c.top + 1}, CELL_UNDERLINE);
  }
  if (view.pressed) grid.AddAttribute(c, CELL_INVERSE);
  if (view.focused && active) SetCursor(column, c.top);
}

void Painter::DrawCheckBox(const Shown& control, bool active, uint8_t attr) {
  const WmWindowView& view = control.view;
  const CellRect& c = control.cells;
  CellGrid& grid = screen_.grid;
  uint8_t boxAttr = attr | (view.enabled ? 0 : CELL_FAINT);
  grid.Text(c.left, c.top, view.checked ? "[x]" : "[ ]", boxAttr | (view.pressed ? CELL_INVERSE : 0),
            c.right);
  uint8_t labelAttr = boxAttr | (view.focused && active ? CELL_INVERSE : 0);
  int column = c.left + 4;
  grid.Text(column, c.top, view.label, labelAttr, c.right);
  if (view.underline >= 0 && view.enabled) {
    int at = column + CharacterAt(view.label, view.underline);
    if (at < c.right) grid.AddAttribute({at, c.top, at + 1, c.top + 1}, CELL_UNDERLINE);
  }
  if (view.focused && active) SetCursor(c.left + 1, c.top);
}

// The field between its two edge cells; an edge shows '<' or '>' where text goes on
// beyond it, so a long folder can be read by moving through it.
void Painter::DrawEdit(const Shown& control, bool active, uint8_t attr) {
  const WmWindowView& view = control.view;
  const CellRect& c = control.cells;
  CellGrid& grid = screen_.grid;
  uint8_t fieldAttr = attr | (view.enabled ? 0 : CELL_FAINT);
  int inner = std::max(1, c.Width() - 2);
  std::vector<size_t> starts = CharacterStarts(view.text);
  int length = static_cast<int>(starts.size());
  int caret = CharacterAt(view.text, view.caret);
  int first = std::clamp(CharacterAt(view.text, view.scroll), 0, length);
  if (caret < first) first = caret;
  if (caret - first >= inner) first = caret - inner + 1;
  int selStart = CharacterAt(view.text, std::min(view.selStart, view.selEnd));
  int selEnd = CharacterAt(view.text, std::max(view.selStart, view.selEnd));
  grid.Put(c.left, c.top, first > 0 ? "<" : "[", fieldAttr);
  grid.Put(c.right - 1, c.top, length - first > inner ? ">" : "]", fieldAttr);
  for (int i = 0; i < inner && first + i < length; ++i) {
    int index = first + i;
    size_t from = starts[index];
    size_t to = index + 1 < length ? starts[index + 1] : view.text.size();
    uint8_t cellAttr = fieldAttr;
    if (view.focused && active && index >= selStart && index < selEnd) cellAttr |= CELL_INVERSE;
    grid.Put(c.left + 1 + i, c.top, std::string_view(view.text).substr(from, to - from), cellAttr);
  }
  if (view.focused && active) SetCursor(c.left + 1 + caret - first, c.top);
}

// A self-drawn control: its last paint's text outputs, placed in proportion to its width.
// An opaque rectangle in the highlight colour becomes inverse video, so the meter's two
// rectangles show as a bar with the text running across it.
void Painter::DrawCustom(const Shown& control, uint8_t attr) {
  const WmWindowView& view = control.view;
  const CellRect& c = control.cells;
  CellGrid& grid = screen_.grid;
  CellRect inner = c;
  if ((view.style & WS_BORDER) && c.Width() > 2) {
    grid.Put(c.left, c.top, "[", attr);
    grid.Put(c.right - 1, c.top, "]", attr);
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
    if (out.options & ETO_OPAQUE) grid.Fill({left, inner.top, right, inner.top + 1}, ' ', outAttr);
    int count = CharacterCount(out.text);
    int start = column(out.x) - ((out.align & TA_CENTER) == TA_CENTER ? count / 2 : 0);
    std::vector<size_t> starts = CharacterStarts(out.text);
    for (int i = 0; i < count; ++i) {
      int at = start + i;
      if (at < left || at >= right) continue;
      size_t to = i + 1 < count ? starts[i + 1] : out.text.size();
      grid.Put(at, inner.top, std::string_view(out.text).substr(starts[i], to - starts[i]),
               outAttr);
    }
  }
}

void Painter::DrawControl(const Shown& control, bool active) {
  uint8_t attr = active ? 0 : CELL_FAINT;
  switch (control.view.kind) {
    case WmKind::Static: DrawStatic(control, attr | (control.view.enabled ? 0 : CELL_FAINT)); break;
    case WmKind::PushButton: DrawButton(control, active, attr); break;
    case WmKind::CheckBox: DrawCheckBox(control, active, attr); break;
    case WmKind::Edit: DrawEdit(control, active, attr); break;
    case WmKind::Custom: DrawCustom(control, attr); break;
    case WmKind::Dialog: break;
  }
}

// The marks go on the frame only (the caption row, the bottom edge, the sides), so that
// they never hide a control.
void Painter::DrawClipMarks(const CellRect& w) {
  CellGrid& grid = screen_.grid;
  int left = w.left - grid.originColumn(), right = w.right - grid.originColumn();
  int top = w.top - grid.originRow(), bottom = w.bottom - grid.originRow();
  for (int row : {top, bottom - 1}) {
    if (row < 0 || row >= rows_) continue;
    if (left < 0) grid.PutOnScreen(0, row, '<', CELL_BOLD);
    if (right > columns_) grid.PutOnScreen(columns_ - 1, row, '>', CELL_BOLD);
  }
  for (int column : {left, right - 1}) {
    int shown = std::clamp(column, 0, columns_ - 1);
    if (top < 0) grid.PutOnScreen(shown, 0, '^', CELL_BOLD);
    if (bottom > rows_) grid.PutOnScreen(shown, rows_ - 1, 'v', CELL_BOLD);
  }
}

PaintedScreen Painter::Paint() {
  screen_.grid = CellGrid(columns_, rows_);
  Collect();
  ChooseOrigin();
  for (size_t i = 0; i < tops_.size(); ++i) {
    const TopWindow& top = tops_[i];
    bool frontmost = i + 1 == tops_.size();
    // The hits are turned round below: a control before its close box before its window.
    HitArea whole;
    whole.cells = top.frame.cells;
    whole.hwnd = top.frame.view.hwnd;
    whole.pixels = top.frame.view.rect;
    screen_.hits.push_back(whole);
    DrawFrame(top, frontmost);
    for (const Shown& control : top.controls) {
      DrawControl(control, top.active);
      HitArea hit;
      hit.cells = control.cells;
      hit.hwnd = control.view.hwnd;
      hit.pixels = control.view.rect;
      screen_.hits.push_back(hit);
    }
  }
  for (const TopWindow& top : tops_)
    if (top.active) DrawClipMarks(top.frame.cells);
  std::reverse(screen_.hits.begin(), screen_.hits.end());
  screen_.cursorColumn = cursorColumn_ - screen_.grid.originColumn();
  screen_.cursorRow = cursorRow_ - screen_.grid.originRow();
  return std::move(screen_);
}

}  // namespace

PaintedScreen PaintScreen(int columns, int rows) { return Painter(columns, rows).Paint(); }

int CaptionCells(const std::string& caption, DWORD style, UINT boxStyle) {
  int cells = 2 + CharacterCount(CaptionText(caption, boxStyle)) +
              static_cast<int>(sizeof kBusyMark - 1);  // the corners, the text, the busy mark
  if (style & WS_SYSMENU) cells += static_cast<int>(sizeof kCloseBox - 1);
  return cells;
}

bool ClickTarget(const std::vector<HitArea>& hits, int column, int row, POINT* pixel,
                 HWND* closeBox) {
  *closeBox = nullptr;
  for (const HitArea& hit : hits) {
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
