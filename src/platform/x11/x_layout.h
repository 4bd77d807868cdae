// Where the X front end puts a top-level window of the tree and each of its controls.
//
// The window manager measures in pixels of a virtual screen whose dialog font is 6 x 13
// pixels. Here the dialog font is a real one, so every coordinate is scaled by the ratio
// of its average character width and height to those: the layout grows with the font and
// with the screen's resolution, as dialog units do. A dialog's size and its controls'
// places and sizes are not scaled but converted back to the template's dialog units and
// from those to X pixels at the font's base units (Scale::UnitsX), so that they fall on
// the very pixels where a dialog manager with that font puts them. The X window is the
// dialog's client area only (the desktop's window manager draws the frame and the
// caption). A message box is laid out by the window manager with room for its icon
// (IconRoom, the driver's iconSize); here it is placed like every other window.
//
// A window is placed once (PlaceWindow); each control is placed from it whenever it is
// drawn or clicked, from the window manager's own view of it (PlaceControl), so that no
// copy of the tree is kept here.
#pragma once

#include "platform/common/dialog_units.h"
#include "platform/wm/driver.h"
#include "platform/x11/x_canvas.h"
#include "platform/x11/x_text.h"

namespace x11 {

// The room an edit field keeps between its edge and its text, in X pixels.
constexpr int EDIT_INSET = 4;

// The nearest whole number, halves away from zero (the pixel a scaled length ends on).
inline int RoundToInt(double value) {
  return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

struct Scale {
  double x = 1, y = 1;  // X pixels per virtual pixel
  int X(int virtualX) const;
  int Y(int virtualY) const;
  // The dialog font's base units in X pixels (the ratios above times the virtual ones).
  int BaseWidth() const { return RoundToInt(x * WM_CHAR_WIDTH); }
  int BaseHeight() const { return RoundToInt(y * WM_CHAR_HEIGHT); }
  // A number of a dialog's layout (a control's place from the client area's corner, its
  // width or height; the client area's size) from virtual pixels to X pixels: the dialog
  // units that the window manager converted it from, converted again at the base units
  // above, each number on its own as a dialog manager does.
  int UnitsX(int virtualX) const;
  int UnitsY(int virtualY) const;
};

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  bool operator==(const Box&) const = default;
};

struct Fonts {
  DialogFont text;   // the dialog font
  DialogFont mark;   // large and bold: the sign inside a message box icon
};

// What placing and painting go by: the dialog fonts, the scale they give, and the view
// that each control is described into in turn (WmDescribe fills it in place, so that its
// strings keep their room from one control to the next).
struct Layout {
  Fonts fonts;
  Scale scale;
  WmWindowView control;
};

struct Placement {
  Box box;       // on the X screen: the client area
  Box icon;      // a message box's icon, in the X window: a square; empty for none
  POINT client{};  // the corner of the client area on the virtual screen
};

// The room in virtual pixels that a message box keeps for its icon: a square of X pixels
// at this scale, however unlike its two axes are.
void IconRoom(const Scale& scale, int* width, int* height);

// The top-level window whose view frame is.
Placement PlaceWindow(const WmWindowView& frame, const Layout& layout);
// One of its visible controls, in the X window.
Box PlaceControl(const Placement& window, const WmWindowView& control, const Layout& layout);

// The first character an edit field shows (shown: its text as shown): from where the
// window manager scrolled to, moved so that the caret is in sight in innerWidth pixels.
int FirstShown(const WmWindowView& edit, const ShownText& shown, int innerWidth,
               const DialogFont& font);

// One line of a text wrapped the way a static control wraps: at '\n', else at the last
// blank that fits in width pixels, else inside a word that is too long. text is shown with
// its line breaks kept; the line is its characters [first, end), and next is where the
// line after it starts: past the count of characters after the last line.
struct WrappedLine {
  size_t first = 0, end = 0, next = 0;
};
WrappedLine WrapLine(const ShownText& text, size_t first, int width, const DialogFont& font);
int CountLines(const ShownText& text, int width, const DialogFont& font);

// The point of the virtual screen that a click at (x, y) in the window is delivered at,
// inside the control under it (an edit field: at the character boundary nearest to the
// click), or on the dialog where no control lies.
POINT VirtualPoint(HWND hwnd, const Placement& window, int x, int y, Layout& layout);

}  // namespace x11
