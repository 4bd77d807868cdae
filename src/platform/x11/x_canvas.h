// Drawing for the X front end: the dialog font and a canvas of filled rectangles, lines,
// polygons, ellipses and text on one drawable.
//
// Text goes through Xft (antialiased, any UTF-8 character the fonts have) when it loaded,
// else through a core font of the server (Latin-1; other characters show as '?').
// Colours are 0xRRGGBB. Every coordinate is in pixels of the drawable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/x11/x_library.h"

namespace x11 {

using Rgb = uint32_t;

class DialogFont {
 public:
  // The font pixelSize pixels high (bold for the marks of the message box icons).
  bool Open(Display* display, int screen, int pixelSize, bool bold);
  void Close(Display* display);

  int ascent() const { return ascent_; }
  int height() const { return ascent_ + descent_; }
  // The average width of the 52 letters, which the dialog units derive from.
  int averageWidth() const { return averageWidth_; }
  int Width(std::string_view utf8) const;

  XftFont* xft() const { return xft_; }
  XFontStruct* core() const { return core_; }

 private:
  Display* display_ = nullptr;
  XftFont* xft_ = nullptr;
  XFontStruct* core_ = nullptr;
  int ascent_ = 0, descent_ = 0, averageWidth_ = 0;
};

// Latin-1 bytes for a core font: characters beyond it become '?'.
std::string ToLatin1(std::string_view utf8);

class Canvas {
 public:
  Canvas(Display* display, int screen, Drawable target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Fill(int x, int y, int width, int height, Rgb colour);
  void Line(int x1, int y1, int x2, int y2, Rgb colour, int thickness = 1);
  // A rectangle of dots on every other pixel: the focus frame.
  void DottedFrame(int x, int y, int width, int height, Rgb colour);
  void Polygon(const std::vector<XPoint>& points, Rgb colour);
  void Ellipse(int x, int y, int width, int height, Rgb colour, bool filled);
  // Text with its top at y; the returned value is its width.
  int Text(const DialogFont& font, int x, int y, std::string_view utf8, Rgb colour);
  // Drawing is clipped to the rectangle until ClearClip.
  void Clip(int x, int y, int width, int height);
  void ClearClip();

 private:
  unsigned long Pixel(Rgb colour);
  XftColor* FontColour(Rgb colour);

  Display* display_;
  int screen_;
  Drawable target_;
  GC gc_;
  XftDraw* draw_ = nullptr;
  // The colours allocated so far, looked up in order: a dialog uses a dozen at most.
  std::vector<std::pair<Rgb, unsigned long>> pixels_;
  std::vector<std::pair<Rgb, XftColor>> fontColours_;
};

}  // namespace x11
