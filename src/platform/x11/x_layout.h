// Where the X front end puts a top-level window of the tree and each of its controls.
//
// The window manager measures in pixels of a virtual screen whose dialog font is 6 x 13
// pixels. Here the dialog font is a real one, so every coordinate is scaled by the ratio
// of its average character width and height to those: the layout grows with the font and
// with the screen's resolution, as dialog units do. The X window is the dialog's client
// area only (the desktop's window manager draws the frame and the caption). A message box
// gets room for its icon: its text moves right of the icon and its buttons below both.
#pragma once

#include <string>
#include <vector>

#include "platform/wm/driver.h"
#include "platform/x11/x_canvas.h"

namespace x11 {

// The room an edit field keeps between its edge and its text, in X pixels.
constexpr int EDIT_INSET = 4;

struct Scale {
  double x = 1, y = 1;  // X pixels per virtual pixel
  int X(int virtualX) const;
  int Y(int virtualY) const;
};

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

struct PlacedControl {
  WmWindowView view;
  Box box;              // in the X window
  // An edit field: the first character shown (the view may scroll further than the
  // window manager's count of columns says, as characters differ in width).
  int firstShown = 0;
};

struct PlacedWindow {
  WmWindowView frame;
  Box box;              // on the X screen: the client area, icon room included
  Box icon;             // a message box's icon, in the X window; empty for none
  std::vector<PlacedControl> controls;
};

struct Fonts {
  DialogFont text;   // the dialog font
  DialogFont mark;   // large and bold: the sign inside a message box icon
};

// The window and its visible controls, as they are now.
PlacedWindow PlaceWindow(HWND hwnd, const Scale& scale, const Fonts& fonts);

// Breaks text into lines no wider than width pixels the way a static control wraps: at
// '\n', else at the last blank that fits, else inside a word that is too long. Each line
// is given with the index of its first character in text (characters as ShowText
// counts them, '\n' one of them).
struct WrappedLine {
  std::string text;
  int firstCharacter = 0;
};
std::vector<WrappedLine> WrapToWidth(const std::string& text, int width, const DialogFont& font);

// The point of the virtual screen that a click at (x, y) in the window is delivered at,
// inside the control under it (an edit field: at the character boundary nearest to the
// click), or on the dialog where no control lies. False when the window is gone.
bool VirtualPoint(const PlacedWindow& window, int x, int y, const Fonts& fonts, POINT* point);

}  // namespace x11
