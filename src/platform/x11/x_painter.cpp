// Painting of the dialog face, the standard controls, message box icons and the meter.
#include "platform/x11/x_painter.h"

#include <algorithm>

#include "platform/gdi.h"

namespace x11 {
namespace {

constexpr Rgb LIGHT = 0xDFDFDF;
constexpr Rgb HIGHLIGHT = 0xFFFFFF;
constexpr Rgb SHADOW = 0x808080;
constexpr Rgb DARK = 0x000000;
constexpr Rgb TEXT = 0x000000;
constexpr Rgb WINDOW = 0xFFFFFF;
constexpr Rgb SELECTION = 0x000080;
constexpr Rgb SELECTED_TEXT = 0xFFFFFF;

// The box of a check box, in virtual pixels.
constexpr int CHECK_SIZE = 13;

// A COLORREF (0x00BBGGRR) as 0xRRGGBB.
Rgb FromColorRef(COLORREF colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

Box Inset(const Box& b, int by) { return {b.x + by, b.y + by, b.width - 2 * by, b.height - 2 * by}; }

// A one-pixel edge: the top and left side in one colour, the bottom and right in another.
void Edge(Canvas& c, const Box& b, Rgb topLeft, Rgb bottomRight) {
  c.Fill(b.x, b.y, b.width, 1, topLeft);
  c.Fill(b.x, b.y, 1, b.height, topLeft);
  c.Fill(b.x, b.y + b.height - 1, b.width, 1, bottomRight);
  c.Fill(b.x + b.width - 1, b.y, 1, b.height, bottomRight);
}

// Two-pixel edges: outer top-left, outer bottom-right, inner top-left, inner bottom-right.
void Bevel(Canvas& c, const Box& b, Rgb outerTopLeft, Rgb outerBottomRight, Rgb innerTopLeft,
           Rgb innerBottomRight) {
  Edge(c, b, outerTopLeft, outerBottomRight);
  Edge(c, Inset(b, 1), innerTopLeft, innerBottomRight);
}

// The characters [from, to) of text, the one at index underline (of text) underlined when
// it is among them. Disabled text is engraved: white below and right of grey.
void Label(Canvas& c, const DialogFont& font, int x, int y, const ShownText& text, size_t from,
           size_t to, int underline, bool enabled) {
  int left = 0, width = 0;  // of the underline; none when width stays 0
  if (underline >= static_cast<int>(from) && underline < static_cast<int>(to)) {
    size_t at = static_cast<size_t>(underline);
    left = font.Width(text.Characters(from, at));
    width = std::max(1, font.Width(text.Characters(at, at + 1)));
  }
  for (int pass = enabled ? 1 : 0; pass < 2; ++pass) {
    int dx = 1 - pass;  // the white copy, one pixel down and right
    Rgb ink = enabled ? TEXT : pass == 0 ? HIGHLIGHT : SHADOW;
    c.Text(font, x + dx, y + dx, text.Characters(from, to), ink);
    c.Fill(x + dx + left, y + dx + font.ascent() + 1, width, 1, ink);
  }
}

// A button's or check box's label on one line, at (x, y).
void OneLineLabel(Canvas& c, const DialogFont& font, int x, int y, const WmWindowView& view) {
  ShownText text = ShowText(view.label);
  int underline = view.underline < 0 ? -1 : CharacterIndexAt(view.label, view.underline);
  Label(c, font, x, y, text, 0, text.count(), underline, view.enabled);
}

void PaintStatic(Canvas& c, const WmWindowView& view, const Box& b, const DialogFont& font) {
  ShownText text = ShowText(view.label, true);
  int underline = view.underline < 0 ? -1 : CharacterIndexAt(view.label, view.underline);
  int y = b.y;
  for (size_t first = 0, count = text.count(); first <= count && y < b.y + b.height;
       y += font.height()) {
    WrappedLine line = WrapLine(text, first, b.width, font);
    int width = font.Width(text.Characters(line.first, line.end));
    int x = b.x;
    DWORD align = view.style & SS_ALIGN_MASK;
    if (align == SS_CENTER) x += std::max(0, (b.width - width) / 2);
    else if (align == SS_RIGHT) x += std::max(0, b.width - width);
    Label(c, font, x, y, text, line.first, line.end, underline, view.enabled);
    first = line.next;
  }
}

void PaintButton(Canvas& c, const WmWindowView& view, Box b, const DialogFont& font,
                 bool active) {
  c.Fill(b.x, b.y, b.width, b.height, FACE);
  if (view.isDefault) {
    Edge(c, b, DARK, DARK);
    b = Inset(b, 1);
  }
  if (view.pressed) Edge(c, b, SHADOW, SHADOW);
  else Bevel(c, b, HIGHLIGHT, DARK, LIGHT, SHADOW);
  int shift = view.pressed ? 1 : 0;
  int x = b.x + (b.width - font.Width(view.label)) / 2 + shift;
  int y = b.y + (b.height - font.height()) / 2 + shift;
  OneLineLabel(c, font, x, y, view);
  if (view.focused && active)
    c.DottedFrame(b.x + 3 + shift, b.y + 3 + shift, b.width - 6, b.height - 6, DARK);
}

// The tick of a checked box: a thick V, drawn in steps of the box's size.
void Tick(Canvas& c, const Box& inner, Rgb ink) {
  int unit = std::max(1, inner.width / 9);
  int x0 = inner.x + inner.width * 2 / 9, y0 = inner.y + inner.height * 4 / 9;
  int x1 = inner.x + inner.width * 4 / 9, y1 = inner.y + inner.height * 6 / 9;
  int x2 = inner.x + inner.width * 7 / 9, y2 = inner.y + inner.height * 2 / 9;
  for (int t = 0; t < 3 * unit; ++t) {
    c.Line(x0, y0 + t, x1, y1 + t, ink);
    c.Line(x1, y1 + t, x2, y2 + t, ink);
  }
}

void PaintCheckBox(Canvas& c, const WmWindowView& view, const Box& b, const DialogFont& font,
                   const Scale& scale, bool active) {
  int size = std::min(b.height, std::max(scale.X(CHECK_SIZE), scale.Y(CHECK_SIZE)));
  Box box{b.x, b.y + (b.height - size) / 2, size, size};
  Bevel(c, box, SHADOW, HIGHLIGHT, DARK, LIGHT);
  Box inner = Inset(box, 2);
  c.Fill(inner.x, inner.y, inner.width, inner.height, view.enabled && !view.pressed ? WINDOW : FACE);
  if (view.checked) Tick(c, inner, view.enabled ? TEXT : SHADOW);
  int x = box.x + size + std::max(3, scale.X(4));
  int y = b.y + (b.height - font.height()) / 2;
  OneLineLabel(c, font, x, y, view);
  if (view.focused && active && !view.label.empty()) {
    int width = font.Width(view.label);
    c.DottedFrame(x - 2, y - 1, std::min(width + 4, b.x + b.width - x + 2), font.height() + 2,
                  DARK);
  }
}

void PaintEdit(Canvas& c, const WmWindowView& view, const Box& b, const DialogFont& font,
               bool active) {
  Bevel(c, b, SHADOW, HIGHLIGHT, DARK, LIGHT);
  Box inner = Inset(b, 2);
  c.Fill(inner.x, inner.y, inner.width, inner.height, view.enabled ? WINDOW : FACE);
  ShownText shown = ShowText(view.text);
  int count = static_cast<int>(shown.count());
  int first = FirstShown(view, shown, b.width - 2 * EDIT_INSET, font);
  int caret = CharacterIndexAt(view.text, view.caret);
  int selStart = CharacterIndexAt(view.text, std::min(view.selStart, view.selEnd));
  int selEnd = CharacterIndexAt(view.text, std::max(view.selStart, view.selEnd));
  bool showFocus = view.focused && active && view.enabled;
  int textLeft = b.x + EDIT_INSET;
  int y = b.y + (b.height - font.height()) / 2;
  c.Clip(inner.x, inner.y, inner.width, inner.height);
  auto xOf = [&](int index) { return textLeft + font.Width(shown.Characters(first, index)); };
  c.Text(font, textLeft, y, shown.Characters(first, count), view.enabled ? TEXT : SHADOW);
  int from = std::max(selStart, first), to = std::max(selEnd, first);
  if (showFocus && from < to) {
    c.Fill(xOf(from), y, xOf(to) - xOf(from), font.height(), SELECTION);
    c.Text(font, xOf(from), y, shown.Characters(from, to), SELECTED_TEXT);
  }
  if (showFocus && caret >= first) c.Fill(xOf(caret), y, 1, font.height(), DARK);
  c.ClearClip();
}

// A self-drawn control: the text outputs of its last paint, each filling its rectangle
// with the background colour (ETO_OPAQUE), clipped to it (ETO_CLIPPED), its text placed at
// the reference point by the alignment. So the meter's two outputs become the filled and
// the empty part of the bar with the status text across both. Until its first paint it
// shows nothing, not even its border: an empty frame would stand on the face for a moment.
void PaintCustom(Canvas& c, const WmWindowView& view, Box area, const DialogFont& font) {
  if (view.drawing.empty()) return;
  if (view.style & WS_BORDER) {
    Edge(c, area, DARK, DARK);
    area = Inset(area, 1);
  }
  int virtualWidth = std::max(1, static_cast<int>(view.rect.right - view.rect.left));
  int virtualHeight = std::max(1, static_cast<int>(view.rect.bottom - view.rect.top));
  auto px = [&](int x) { return area.x + x * area.width / virtualWidth; };
  auto py = [&](int y) { return area.y + y * area.height / virtualHeight; };
  c.Clip(area.x, area.y, area.width, area.height);
  for (const WmTextOut& out : view.drawing) {
    int left = px(out.rect.left), top = py(out.rect.top);
    int right = px(out.rect.right), bottom = py(out.rect.bottom);
    if (out.options & ETO_OPAQUE)
      c.Fill(left, top, right - left, bottom - top, FromColorRef(out.backColour));
    if (out.options & ETO_CLIPPED) c.Clip(left, top, right - left, bottom - top);
    int x = px(out.x);
    if ((out.align & TA_CENTER) == TA_CENTER) x -= font.Width(out.text) / 2;
    // The paint placed its text for the font it measured; the dialog font drawn here may
    // be taller, and is moved up as far as it needs to fit.
    int y = std::max(area.y, std::min(py(out.y), area.y + area.height - font.height()));
    c.Text(font, x, y, out.text, FromColorRef(out.textColour));
    c.Clip(area.x, area.y, area.width, area.height);
  }
  c.ClearClip();
}

// The message box icons, after the classic ones: a red disc with a white cross (stop), a
// white disc with a blue '?' (question), a yellow triangle with a black '!' (warning), a
// white disc with a blue 'i' (information).
void PaintIcon(Canvas& c, const Box& b, UINT boxStyle, const DialogFont& mark) {
  UINT icon = boxStyle & MB_ICONMASK;
  const char* sign = icon == MB_ICONEXCLAMATION ? "!" : icon == MB_ICONQUESTION ? "?" : "i";
  Rgb ink = 0x0000FF;
  int dy = -1;
  if (icon == MB_ICONEXCLAMATION) {
    XPoint triangle[3] = {
        {static_cast<short>(b.x + b.width / 2), static_cast<short>(b.y + 1)},
        {static_cast<short>(b.x + b.width - 1), static_cast<short>(b.y + b.height - 2)},
        {static_cast<short>(b.x), static_cast<short>(b.y + b.height - 2)}};
    XPoint shadow[3];
    for (int i = 0; i < 3; ++i)
      shadow[i] = {static_cast<short>(triangle[i].x + 2), static_cast<short>(triangle[i].y + 2)};
    c.Polygon(shadow, 3, SHADOW);
    c.Polygon(triangle, 3, 0xFFFF00);
    for (int i = 0; i < 3; ++i) {
      const XPoint &from = triangle[i], &to = triangle[(i + 1) % 3];
      c.Line(from.x, from.y, to.x, to.y, DARK);
    }
    ink = DARK;
    dy = b.height / 10;
  } else {
    int width = b.width - 2, height = b.height - 2;
    c.Ellipse(b.x + 2, b.y + 2, width, height, SHADOW, true);
    bool stop = icon == MB_ICONSTOP;
    c.Ellipse(b.x, b.y, width, height, stop ? 0xFF0000 : WINDOW, true);
    c.Ellipse(b.x, b.y, width, height, stop ? 0x800000 : DARK, false);
    if (stop) {
      int inset = b.width * 3 / 10, thickness = std::max(2, b.width / 8);
      int left = b.x + inset, top = b.y + inset;
      int right = b.x + b.width - 2 - inset, bottom = b.y + b.height - 2 - inset;
      c.Line(left, top, right, bottom, HIGHLIGHT, thickness);
      c.Line(left, bottom, right, top, HIGHLIGHT, thickness);
      return;
    }
  }
  c.Text(mark, b.x + (b.width - mark.Width(sign)) / 2, b.y + (b.height - mark.height()) / 2 + dy,
         sign, ink);
}

}  // namespace

void PaintWindow(Canvas& canvas, const WmWindowView& frame, const Placement& window,
                 Layout& layout, bool active) {
  canvas.Fill(0, 0, window.box.width, window.box.height, FACE);
  if (window.icon.width > 0) PaintIcon(canvas, window.icon, frame.boxStyle, layout.fonts.mark);
  const DialogFont& font = layout.fonts.text;
  const Scale& scale = layout.scale;
  WmWindowView& view = layout.control;
  for (HWND child : WmChildWindows(frame.hwnd)) {
    if (!WmDescribe(child, &view) || !view.visible) continue;
    Box box = PlaceControl(window, view, layout);
    // Whatever a control draws stays inside it: a text too long for its lines is cut at
    // the control's edges (an edit field and a self-drawn control clip tighter still).
    canvas.Clip(box.x, box.y, box.width, box.height);
    switch (view.kind) {
      case WmKind::Static: PaintStatic(canvas, view, box, font); break;
      case WmKind::PushButton: PaintButton(canvas, view, box, font, active); break;
      case WmKind::CheckBox: PaintCheckBox(canvas, view, box, font, scale, active); break;
      case WmKind::Edit: PaintEdit(canvas, view, box, font, active); break;
      case WmKind::Custom: PaintCustom(canvas, view, box, font); break;
      case WmKind::Dialog: break;
    }
    canvas.ClearClip();
  }
}

}  // namespace x11
