// Placing windows and controls on the X screen, wrapping text, and mapping clicks back.
#include "platform/x11/x_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/x11/x_text.h"

namespace x11 {
namespace {

constexpr UINT ICON_MASK = 0x00F0;
// The icon of a message box, and the space around it, in virtual pixels.
constexpr int ICON_SIZE = 32;
constexpr int MARGIN_X = 12, MARGIN_Y = 13;

// The first character an edit field shows: from where the window manager scrolled to,
// moved so that the caret is in sight.
int FirstShown(const WmWindowView& view, int innerWidth, const DialogFont& font) {
  ShownText shown = ShowText(view.text);
  int count = static_cast<int>(shown.count());
  int caret = std::clamp(CharacterIndexAt(view.text, view.caret), 0, count);
  int first = std::clamp(CharacterIndexAt(view.text, view.scroll), 0, count);
  if (caret < first) first = caret;
  while (first < caret && font.Width(shown.Characters(first, caret)) > innerWidth) ++first;
  return first;
}

}  // namespace

int Scale::X(int virtualX) const { return static_cast<int>(std::lround(virtualX * x)); }
int Scale::Y(int virtualY) const { return static_cast<int>(std::lround(virtualY * y)); }

std::vector<WrappedLine> WrapToWidth(const std::string& text, int width, const DialogFont& font) {
  std::vector<WrappedLine> lines;
  // Split at '\n' first: ShowText would show it as '?'.
  int index = 0;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    ShownText chars = ShowText(std::string_view(text).substr(
        start, end == std::string::npos ? end : end - start));
    size_t count = chars.count();
    auto blank = [&](size_t i) { return chars.Characters(i, i + 1) == " "; };
    auto line = [&](size_t from, size_t to) {
      lines.push_back({std::string(chars.Characters(from, to)), index + static_cast<int>(from)});
    };
    if (count == 0) line(0, 0);
    size_t lineStart = 0;
    while (lineStart < count) {
      size_t fit = lineStart;  // the characters [lineStart, fit) fit
      size_t lastBlank = std::string::npos;
      while (fit < count && font.Width(chars.Characters(lineStart, fit + 1)) <= width) {
        if (blank(fit)) lastBlank = fit;
        ++fit;
      }
      if (fit >= count) {
        line(lineStart, fit);
        break;
      }
      if (blank(fit)) lastBlank = fit;
      size_t breakAt = lastBlank != std::string::npos && lastBlank > lineStart ? lastBlank
                       : fit > lineStart                                      ? fit
                                                                              : lineStart + 1;
      line(lineStart, breakAt);
      lineStart = breakAt;
      while (lineStart < count && blank(lineStart)) ++lineStart;
    }
    index += static_cast<int>(count) + 1;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

PlacedWindow PlaceWindow(HWND hwnd, const Scale& scale, const Fonts& fonts) {
  PlacedWindow placed;
  if (!WmDescribe(hwnd, &placed.frame)) return placed;
  const RECT& r = placed.frame.rect;
  int clientLeft = r.left + WM_FRAME_X, clientTop = r.top + WM_FRAME_Y;
  int clientWidth = std::max(1, r.right - r.left - 2 * WM_FRAME_X);
  int clientHeight = std::max(1, r.bottom - r.top - 2 * WM_FRAME_Y);
  placed.box = {scale.X(clientLeft), scale.Y(clientTop), scale.X(clientWidth),
                scale.Y(clientHeight)};
  for (HWND child : WmChildWindows(hwnd)) {
    PlacedControl control;
    if (!WmDescribe(child, &control.view) || !control.view.visible) continue;
    const RECT& c = control.view.rect;
    control.box = {scale.X(c.left - clientLeft), scale.Y(c.top - clientTop),
                   scale.X(c.right - clientLeft) - scale.X(c.left - clientLeft),
                   scale.Y(c.bottom - clientTop) - scale.Y(c.top - clientTop)};
    placed.controls.push_back(std::move(control));
  }

  if (placed.frame.isMessageBox && (placed.frame.boxStyle & ICON_MASK)) {
    int size = std::max(scale.X(ICON_SIZE), scale.Y(ICON_SIZE));
    placed.icon = {scale.X(MARGIN_X), scale.Y(MARGIN_Y), size, size};
    int room = size + scale.X(MARGIN_X);
    int textBottom = 0, buttonsTop = placed.box.height;
    for (PlacedControl& control : placed.controls) {
      if (control.view.kind == WmKind::Static) {
        control.box.x += room;
        int lines = static_cast<int>(
            WrapToWidth(control.view.label, control.box.width, fonts.text).size());
        int needed = lines * fonts.text.height();
        if (needed < size) control.box.y += (size - needed) / 2;
        control.box.height = std::max(control.box.height, needed);
        textBottom = std::max(textBottom, control.box.y + control.box.height);
      } else {
        control.box.x += room / 2;
        buttonsTop = std::min(buttonsTop, control.box.y);
      }
    }
    int below = std::max(textBottom, placed.icon.y + size) + scale.Y(MARGIN_Y);
    int down = std::max(0, below - buttonsTop);
    for (PlacedControl& control : placed.controls)
      if (control.view.kind != WmKind::Static) control.box.y += down;
    placed.box.width += room;
    placed.box.x -= room / 2;
    placed.box.height += down;
    placed.box.y -= down / 2;
  }

  for (PlacedControl& control : placed.controls)
    if (control.view.kind == WmKind::Edit)
      control.firstShown =
          FirstShown(control.view, control.box.width - 2 * EDIT_INSET, fonts.text);
  return placed;
}

bool VirtualPoint(const PlacedWindow& window, int x, int y, const Fonts& fonts, POINT* point) {
  if (!window.frame.hwnd) return false;
  for (auto it = window.controls.rbegin(); it != window.controls.rend(); ++it) {
    const PlacedControl& control = *it;
    if (!control.box.Contains(x, y)) continue;
    const RECT& v = control.view.rect;
    int width = std::max(1, static_cast<int>(v.right - v.left));
    int height = std::max(1, static_cast<int>(v.bottom - v.top));
    int across = (x - control.box.x) * width / std::max(1, control.box.width);
    int down = (y - control.box.y) * height / std::max(1, control.box.height);
    if (control.view.kind == WmKind::Edit) {
      // The window manager places the caret by columns of the virtual font from where it
      // scrolled to: the column of the character boundary nearest to the click.
      ShownText shown = ShowText(control.view.text);
      int count = static_cast<int>(shown.count());
      int target = count;
      int left = x - control.box.x - EDIT_INSET;
      for (int i = control.firstShown; i < count; ++i) {
        int before = fonts.text.Width(shown.Characters(control.firstShown, i));
        int after = fonts.text.Width(shown.Characters(control.firstShown, i + 1));
        if (left < (before + after) / 2) {
          target = i;
          break;
        }
      }
      // A bordered field counts its columns from WM_EDIT_INSET in.
      int scrolled = CharacterIndexAt(control.view.text, control.view.scroll);
      int inset = (control.view.style & WS_BORDER) ? WM_EDIT_INSET : 0;
      across = inset + std::max(0, target - scrolled) * WM_CHAR_WIDTH + WM_CHAR_WIDTH / 2;
    }
    point->x = v.left + std::clamp(across, 0, width - 1);
    point->y = v.top + std::clamp(down, 0, height - 1);
    return true;
  }
  // On the dialog itself: the corner of its client area, where no control lies.
  point->x = window.frame.rect.left + WM_FRAME_X;
  point->y = window.frame.rect.top + WM_FRAME_Y;
  return true;
}

}  // namespace x11
