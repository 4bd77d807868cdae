// Placing windows and controls on the X screen, wrapping text, and mapping clicks back.
#include "platform/x11/x_layout.h"

#include <algorithm>
#include <cmath>

namespace x11 {
namespace {

// The side of a message box's icon in virtual pixels, before the font's scale.
constexpr int ICON_SIZE = 32;

}  // namespace

int Scale::X(int virtualX) const { return RoundToInt(virtualX * x); }
int Scale::Y(int virtualY) const { return RoundToInt(virtualY * y); }
int Scale::UnitsX(int virtualX) const {
  int units = PixelsToDialogUnits(virtualX, WM_CHAR_WIDTH, DIALOG_UNITS_ACROSS);
  return DialogUnitsToPixels(units, BaseWidth(), DIALOG_UNITS_ACROSS);
}
int Scale::UnitsY(int virtualY) const {
  int units = PixelsToDialogUnits(virtualY, WM_CHAR_HEIGHT, DIALOG_UNITS_DOWN);
  return DialogUnitsToPixels(units, BaseHeight(), DIALOG_UNITS_DOWN);
}

int FirstShown(const WmWindowView& view, const ShownText& shown, int innerWidth,
               const DialogFont& font) {
  int caret = CharacterIndexAt(view.text, view.caret);
  int first = std::min(CharacterIndexAt(view.text, view.scroll), caret);
  while (first < caret && font.Width(shown.Characters(first, caret)) > innerWidth) ++first;
  return first;
}

WrappedLine WrapLine(const ShownText& text, size_t first, int width, const DialogFont& font) {
  size_t count = text.count();
  size_t end = first;  // of the paragraph: the next '\n' or the end of the text
  while (end < count && !text.Is(end, '\n')) ++end;
  size_t fit = first;  // the characters [first, fit) fit
  size_t lastBlank = first;
  while (fit < end && font.Width(text.Characters(first, fit + 1)) <= width) {
    if (text.Is(fit, ' ')) lastBlank = fit;
    ++fit;
  }
  if (fit >= end) return {first, fit, end + 1};
  if (text.Is(fit, ' ')) lastBlank = fit;
  size_t breakAt = lastBlank > first ? lastBlank : fit > first ? fit : first + 1;
  // The blanks at the break belong to no line; a paragraph that ends in them ends here.
  size_t next = breakAt;
  while (next < end && text.Is(next, ' ')) ++next;
  return {first, breakAt, next < end ? next : end + 1};
}

int CountLines(const ShownText& text, int width, const DialogFont& font) {
  int lines = 0;
  for (size_t first = 0, count = text.count(); first <= count; ++lines)
    first = WrapLine(text, first, width, font).next;
  return lines;
}

int IconSide(const Scale& scale) { return std::max(scale.X(ICON_SIZE), scale.Y(ICON_SIZE)); }

void IconRoom(const Scale& scale, int* width, int* height) {
  // Rounded up, so that the room scaled back holds the whole square.
  int side = IconSide(scale);
  *width = static_cast<int>(side / scale.x);
  if (*width * scale.x < side) ++*width;
  *height = static_cast<int>(side / scale.y);
  if (*height * scale.y < side) ++*height;
}

Placement PlaceWindow(const WmWindowView& frame, const Layout& layout) {
  const Scale& scale = layout.scale;
  Placement placed;
  const RECT& r = frame.rect;
  placed.client = {r.left + WM_FRAME_X, r.top + WM_FRAME_Y};
  int clientWidth = std::max(1, r.right - r.left - 2 * WM_FRAME_X);
  int clientHeight = std::max(1, r.bottom - r.top - 2 * WM_FRAME_Y);
  placed.box = {scale.X(placed.client.x), scale.Y(placed.client.y), scale.UnitsX(clientWidth),
                scale.UnitsY(clientHeight)};
  const RECT& icon = frame.icon;
  if (frame.isMessageBox && icon.right > icon.left) {
    int side = IconSide(scale);
    placed.icon = {scale.UnitsX(icon.left - placed.client.x),
                   scale.UnitsY(icon.top - placed.client.y), side, side};
  }
  return placed;
}

Box PlaceControl(const Placement& window, const WmWindowView& control, const Layout& layout) {
  const Scale& scale = layout.scale;
  const RECT& c = control.rect;
  return {scale.UnitsX(c.left - window.client.x), scale.UnitsY(c.top - window.client.y),
          scale.UnitsX(c.right - c.left), scale.UnitsY(c.bottom - c.top)};
}

POINT VirtualPoint(HWND hwnd, const Placement& window, int x, int y, Layout& layout) {
  const DialogFont& font = layout.fonts.text;
  const std::vector<HWND>& children = WmChildWindows(hwnd);
  WmWindowView& view = layout.control;
  // The last control is on top.
  for (size_t i = children.size(); i-- > 0;) {
    if (!WmDescribe(children[i], &view) || !view.visible) continue;
    Box box = PlaceControl(window, view, layout);
    if (!box.Contains(x, y)) continue;
    const RECT& v = view.rect;
    int width = std::max(1, static_cast<int>(v.right - v.left));
    int height = std::max(1, static_cast<int>(v.bottom - v.top));
    int across = (x - box.x) * width / std::max(1, box.width);
    int down = (y - box.y) * height / std::max(1, box.height);
    if (view.kind == WmKind::Edit) {
      // The window manager places the caret by columns of the virtual font from where it
      // scrolled to: the column of the character boundary nearest to the click.
      ShownText shown = ShowText(view.text);
      int count = static_cast<int>(shown.count());
      int first = FirstShown(view, shown, box.width - 2 * EDIT_INSET, font);
      int target = count;
      int left = x - box.x - EDIT_INSET;
      for (int i = first, before = 0; i < count; ++i) {
        int after = font.Width(shown.Characters(first, i + 1));
        if (left < (before + after) / 2) {
          target = i;
          break;
        }
        before = after;
      }
      // A bordered field counts its columns (cells: a wide character takes two) from
      // WM_EDIT_INSET in.
      int scrolled = CharacterIndexAt(view.text, view.scroll);
      int inset = (view.style & WS_BORDER) ? WM_EDIT_INSET : 0;
      int cells = target > scrolled ? WmTextCells(shown.Characters(scrolled, target)) : 0;
      across = inset + cells * WM_CHAR_WIDTH + WM_CHAR_WIDTH / 2;
    }
    return {v.left + std::clamp(across, 0, width - 1), v.top + std::clamp(down, 0, height - 1)};
  }
  // On the dialog itself: the corner of its client area, where no control lies.
  return window.client;
}

}  // namespace x11
