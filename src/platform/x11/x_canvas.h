// Drawing for the X front end: the dialog font and a canvas of filled rectangles, lines,
// polygons, ellipses and text on one drawable.
//
// Text goes through Xft (antialiased) when it loaded: a character the dialog font lacks
// comes from the font fontconfig picks for it, and each run of characters is measured and
// drawn in its own font. Else it goes through a core font of the server, one with Unicode
// characters (iso10646-1) where there is one; what the font lacks shows as '?'.
// Colours are 0xRRGGBB. Every coordinate is in pixels of the drawable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
  // What this font draws for utf8: its shown characters, for a core font as XChar2b (two
  // bytes each, '?' for each character the font lacks).
  std::string Bytes(std::string_view utf8) const;
  // The Xft font that draws character c: this one when it has c, else the first of the
  // fonts fontconfig lists for this one's pattern that has it, opened when first needed
  // (FALLBACKS at most); this one (its missing glyph) where none is found.
  XftFont* FontFor(unsigned c) const;
  // Xft text: the width of utf8, measured run by run in the font of each run; with draw,
  // each run is drawn too, in ink, from x on the baseline y.
  int Runs(std::string_view utf8, XftDraw* draw = nullptr, const XftColor* ink = nullptr,
           int x = 0, int y = 0) const;

 private:
  static constexpr int FALLBACKS = 8;
  Display* display_ = nullptr;
  XftFont* xft_ = nullptr;
  XFontStruct* core_ = nullptr;
  int ascent_ = 0, descent_ = 0, averageWidth_ = 0;
  FcPattern* pattern_ = nullptr;         // what this font was asked for, completed
  mutable FcFontSet* sorted_ = nullptr;  // the fonts nearest to it, listed when first needed
  mutable bool listed_ = false;
  mutable XftFont* fallbacks_[FALLBACKS] = {};
  mutable int fallbackCount_ = 0;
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
  // Filled, and outlined along its points (open: the last point is not joined to the first).
  void Polygon(XPoint* points, int count, Rgb colour);
  void Ellipse(int x, int y, int width, int height, Rgb colour, bool filled);
  // Text with its top at y.
  void Text(const DialogFont& font, int x, int y, std::string_view utf8, Rgb colour);
  // Drawing is clipped to the rectangle until ClearClip.
  void Clip(int x, int y, int width, int height);
  void ClearClip();

 private:
  // A colour as the core protocol and as Xft draw it, each made when first needed.
  struct Colour {
    Rgb rgb;
    bool hasPixel, hasFont;
    unsigned long pixel;
    XftColor font;
  };
  Colour& Find(Rgb colour);
  void Forget(Colour& colour);
  void Ink(Rgb colour);  // the colour of what the core protocol draws next
  XftColor* FontColour(Rgb colour);

  Display* display_;
  Visual* visual_;
  Colormap colormap_;
  Drawable target_;
  GC gc_;
  XftDraw* draw_ = nullptr;
  // The colours used so far, looked up in order: a dialog uses a dozen at most. Should
  // more come, the last entry is made anew for each colour that is not in the table.
  static constexpr int COLOURS = 16;
  Colour colours_[COLOURS];
  int colourCount_ = 0;
};

}  // namespace x11
