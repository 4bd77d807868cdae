// Painting of the dialog face, the standard controls, message box icons and the meter.
#include "platform/x11/x_painter.h"

#include <algorithm>

#include "platform/gdi.h"
#include "platform/x11/x_text.h"

namespace x11 {
namespace {

constexpr Rgb FACE = 0xC0C0C0;
constexpr Rgb LIGHT = 0xDFDFDF;
constexpr Rgb HIGHLIGHT = 0xFFFFFF;
constexpr Rgb SHADOW = 0x808080;
constexpr Rgb DARK = 0x000000;
constexpr Rgb TEXT = 0x000000;
constexpr Rgb WINDOW = 0xFFFFFF;
constexpr Rgb SELECTION = 0x000080;
constexpr Rgb SELECTED_TEXT = 0xFFFFFF;

constexpr UINT ICON_MASK = 0x00F0;
constexpr DWORD SS_ALIGN_MASK = 0x0003;
constexpr DWORD SS_RIGHT = 0x0002;
// The box of a check box, in virtual pixels.
constexpr int CHECK_SIZE = 13;

// A COLORREF (0x00BBGGRR) as 0xRRGGBB.
Rgb FromColorRef(COLORREF colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// Two-pixel edges: outer top-left, outer bottom-right, inner top-left, inner bottom-right.
void Bevel(Canvas& c, const Box& b, Rgb outerTopLeft, Rgb outerBottomRight, Rgb innerTopLeft,
           Rgb innerBottomRight) {
  int right = b.x + b.width - 1, bottom = b.y + b.height - 1;
  c.Fill(b.x, b.y, b.width, 1, outerTopLeft);
  c.Fill(b.x, b.y, 1, b.height, outerTopLeft);
  c.Fill(b.x, bottom, b.width, 1, outerBottomRight);
  c.Fill(right, b.y, 1, b.height, outerBottomRight);
  c.Fill(b.x + 1, b.y + 1, b.width - 2, 1, innerTopLeft);
  c.Fill(b.x + 1, b.y + 1, 1, b.height - 2, innerTopLeft);
  c.Fill(b.x + 1, bottom - 1, b.width - 2, 1, innerBottomRight);
  c.Fill(right - 1, b.y + 1, 1, b.height - 2, innerBottomRight);
}

void Frame(Canvas& c, const Box& b, Rgb colour) {
  c.Fill(b.x, b.y, b.width, 1, colour);
  c.Fill(b.x, b.y + b.height - 1, b.width, 1, colour);
  c.Fill(b.x, b.y, 1, b.height, colour);
  c.Fill(b.x + b.width - 1, b.y, 1, b.height, colour);
}

Box Inset(const Box& b, int by) { return {b.x + by, b.y + by, b.width - 2 * by, b.height - 2 * by}; }

// One line of a label with its accelerator: underline is the index, among the line's
// characters, of the one to underline (-1 for none). Disabled text is engraved: white
// below and right of grey.
void Label(Canvas& c, const Fonts& fonts, int x, int y, const std::string& text, int underline,
           bool enabled, Rgb colour = TEXT) {
  auto draw = [&](int dx, int dy, Rgb ink) {
    c.Text(fonts.text, x + dx, y + dy, text, ink);
    if (underline < 0) return;
    ShownText shown = ShowText(text);
    if (underline >= static_cast<int>(shown.count())) return;
    int from = fonts.text.Width(shown.Characters(0, underline));
    int width = fonts.text.Width(shown.Characters(underline, underline + 1));
    c.Fill(x + dx + from, y + dy + fonts.text.ascent() + 1, std::max(1, width), 1, ink);
  };
  if (enabled) {
    draw(0, 0, colour);
  } else {
    draw(1, 1, HIGHLIGHT);
    draw(0, 0, SHADOW);
  }
}

// The index of the character to underline in a text of label's characters.
int UnderlinedCharacter(const WmWindowView& view) {
  if (view.underline < 0) return -1;
  return CharacterIndexAt(view.label, view.underline);
}

void PaintStatic(Canvas& c, const PlacedControl& control, const Fonts& fonts) {
  const WmWindowView& view = control.view;
  const Box& b = control.box;
  int underline = UnderlinedCharacter(view);
  std::vector<WrappedLine> lines = WrapToWidth(view.label, b.width, fonts.text);
  int y = b.y;
  for (const WrappedLine& line : lines) {
    int width = fonts.text.Width(line.text);
    int x = b.x;
    DWORD align = view.style & SS_ALIGN_MASK;
    if (align == SS_CENTER) x += std::max(0, (b.width - width) / 2);
    else if (align == SS_RIGHT) x += std::max(0, b.width - width);
    int count = static_cast<int>(ShowText(line.text).count());
    int mark = underline >= line.firstCharacter && underline < line.firstCharacter + count
                   ? underline - line.firstCharacter
                   : -1;
    Label(c, fonts, x, y, line.text, mark, view.enabled);
    y += fonts.text.height();
  }
}

void PaintButton(Canvas& c, const PlacedControl& control, const Fonts& fonts, bool active) {
  const WmWindowView& view = control.view;
  Box b = control.box;
  c.Fill(b.x, b.y, b.width, b.height, FACE);
  if (view.isDefault) {
    Frame(c, b, DARK);
    b = Inset(b, 1);
  }
  if (view.pressed) {
    Frame(c, b, SHADOW);
  } else {
    Bevel(c, b, HIGHLIGHT, DARK, LIGHT, SHADOW);
  }
  int shift = view.pressed ? 1 : 0;
  int width = fonts.text.Width(view.label);
  int x = b.x + (b.width - width) / 2 + shift;
  int y = b.y + (b.height - fonts.text.height()) / 2 + shift;
  Label(c, fonts, x, y, view.label, UnderlinedCharacter(view), view.enabled);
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

void PaintCheckBox(Canvas& c, const PlacedControl& control, const Fonts& fonts,
                   const Scale& scale, bool active) {
  const WmWindowView& view = control.view;
  const Box& b = control.box;
  int size = std::min(b.height, std::max(scale.X(CHECK_SIZE), scale.Y(CHECK_SIZE)));
  Box box{b.x, b.y + (b.height - size) / 2, size, size};
  Bevel(c, box, SHADOW, HIGHLIGHT, DARK, LIGHT);
  Box inner = Inset(box, 2);
  c.Fill(inner.x, inner.y, inner.width, inner.height, view.enabled && !view.pressed ? WINDOW : FACE);
  if (view.checked) Tick(c, inner, view.enabled ? TEXT : SHADOW);
  int x = box.x + size + std::max(3, scale.X(4));
  int y = b.y + (b.height - fonts.text.height()) / 2;
  Label(c, fonts, x, y, view.label, UnderlinedCharacter(view), view.enabled);
  if (view.focused && active && !view.label.empty()) {
    int width = fonts.text.Width(view.label);
    c.DottedFrame(x - 2, y - 1, std::min(width + 4, b.x + b.width - x + 2),
                  fonts.text.height() + 2, DARK);
  }
}

void PaintEdit(Canvas& c, const PlacedControl& control, const Fonts& fonts, bool active) {
  const WmWindowView& view = control.view;
  const Box& b = control.box;
  Bevel(c, b, SHADOW, HIGHLIGHT, DARK, LIGHT);
  Box inner = Inset(b, 2);
  c.Fill(inner.x, inner.y, inner.width, inner.height, view.enabled ? WINDOW : FACE);
  ShownText shown = ShowText(view.text);
  int count = static_cast<int>(shown.count());
  int first = std::clamp(control.firstShown, 0, count);
  int caret = CharacterIndexAt(view.text, view.caret);
  int selStart = CharacterIndexAt(view.text, std::min(view.selStart, view.selEnd));
  int selEnd = CharacterIndexAt(view.text, std::max(view.selStart, view.selEnd));
  bool showFocus = view.focused && active && view.enabled;
  int textLeft = b.x + EDIT_INSET;
  int y = b.y + (b.height - fonts.text.height()) / 2;
  c.Clip(inner.x, inner.y, inner.width, inner.height);
  auto xOf = [&](int index) { return textLeft + fonts.text.Width(shown.Characters(first, index)); };
  Rgb ink = view.enabled ? TEXT : SHADOW;
  c.Text(fonts.text, textLeft, y, shown.Characters(first, count), ink);
  int from = std::max(selStart, first), to = std::max(selEnd, first);
  if (showFocus && from < to) {
    c.Fill(xOf(from), y, xOf(to) - xOf(from), fonts.text.height(), SELECTION);
    c.Text(fonts.text, xOf(from), y, shown.Characters(from, to), SELECTED_TEXT);
  }
  if (showFocus && caret >= first) c.Fill(xOf(caret), y, 1, fonts.text.height(), DARK);
  c.ClearClip();
}

// A self-drawn control: the text outputs of its last paint, each filling its rectangle
// with the background colour (ETO_OPAQUE), clipped to it (ETO_CLIPPED), its text placed at
// the reference point by the alignment. So the meter's two outputs become the filled and
// the empty part of the bar with the status text across both.
void PaintCustom(Canvas& c, const PlacedControl& control, const Fonts& fonts) {
  const WmWindowView& view = control.view;
  Box area = control.box;
  if (view.style & WS_BORDER) {
    Frame(c, area, DARK);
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
    int width = fonts.text.Width(out.text);
    int x = px(out.x);
    if ((out.align & TA_CENTER) == TA_CENTER) x -= width / 2;
    // The paint placed its text for the font it measured; the dialog font drawn here may
    // be taller, and is moved up as far as it needs to fit.
    int y = std::max(area.y, std::min(py(out.y), area.y + area.height - fonts.text.height()));
    c.Text(fonts.text, x, y, out.text, FromColorRef(out.textColour));
    c.Clip(area.x, area.y, area.width, area.height);
  }
  c.ClearClip();
}

// The message box icons, after the classic ones: a red disc with a white cross (stop), a
// white disc with a blue '?' (question), a yellow triangle with a black '!' (warning), a
// white disc with a blue 'i' (information).
void PaintIcon(Canvas& c, const Box& b, UINT boxStyle, const Fonts& fonts) {
  UINT icon = boxStyle & ICON_MASK;
  const DialogFont& mark = fonts.mark;
  auto sign = [&](const char* text, Rgb ink, int dy) {
    int width = mark.Width(text);
    c.Text(mark, b.x + (b.width - width) / 2, b.y + (b.height - mark.height()) / 2 + dy, text, ink);
  };
  if (icon == 0x30) {
    std::vector<XPoint> triangle = {
        {static_cast<short>(b.x + b.width / 2), static_cast<short>(b.y + 1)},
        {static_cast<short>(b.x + b.width - 1), static_cast<short>(b.y + b.height - 2)},
        {static_cast<short>(b.x), static_cast<short>(b.y + b.height - 2)}};
    std::vector<XPoint> shadow = triangle;
    for (XPoint& p : shadow) {
      p.x = static_cast<short>(p.x + 2);
      p.y = static_cast<short>(p.y + 2);
    }
    c.Polygon(shadow, SHADOW);
    c.Polygon(triangle, 0xFFFF00);
    c.Line(triangle[0].x, triangle[0].y, triangle[1].x, triangle[1].y, DARK);
    c.Line(triangle[1].x, triangle[1].y, triangle[2].x, triangle[2].y, DARK);
    c.Line(triangle[2].x, triangle[2].y, triangle[0].x, triangle[0].y, DARK);
    sign("!", DARK, b.height / 10);
    return;
  }
  c.Ellipse(b.x + 2, b.y + 2, b.width - 2, b.height - 2, SHADOW, true);
  if (icon == 0x10) {
    c.Ellipse(b.x, b.y, b.width - 2, b.height - 2, 0xFF0000, true);
    c.Ellipse(b.x, b.y, b.width - 2, b.height - 2, 0x800000, false);
    int inset = b.width * 3 / 10, thickness = std::max(2, b.width / 8);
    int left = b.x + inset, top = b.y + inset;
    int right = b.x + b.width - 2 - inset, bottom = b.y + b.height - 2 - inset;
    c.Line(left, top, right, bottom, HIGHLIGHT, thickness);
    c.Line(left, bottom, right, top, HIGHLIGHT, thickness);
    return;
  }
  c.Ellipse(b.x, b.y, b.width - 2, b.height - 2, WINDOW, true);
  c.Ellipse(b.x, b.y, b.width - 2, b.height - 2, DARK, false);
  sign(icon == 0x20 ? "?" : "i", 0x0000FF, -1);
}

}  // namespace

void PaintWindow(Canvas& canvas, const PlacedWindow& window, const Fonts& fonts,
                 const Scale& scale, bool active) {
  canvas.Fill(0, 0, window.box.width, window.box.height, FACE);
  if (window.icon.width > 0) PaintIcon(canvas, window.icon, window.frame.boxStyle, fonts);
  for (const PlacedControl& control : window.controls) {
    switch (control.view.kind) {
      case WmKind::Static: PaintStatic(canvas, control, fonts); break;
      case WmKind::PushButton: PaintButton(canvas, control, fonts, active); break;
      case WmKind::CheckBox: PaintCheckBox(canvas, control, fonts, scale, active); break;
      case WmKind::Edit: PaintEdit(canvas, control, fonts, active); break;
      case WmKind::Custom: PaintCustom(canvas, control, fonts); break;
      case WmKind::Dialog: break;
    }
  }
}

}  // namespace x11
