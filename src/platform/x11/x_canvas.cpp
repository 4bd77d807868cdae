// The dialog font and the canvas, over Xft or the core protocol.
#include "platform/x11/x_canvas.h"

#include <algorithm>
#include <cstdio>

#include "platform/x11/x_text.h"

namespace x11 {
namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Core fonts to try, nearest to the classic dialog font first; "fixed" is on every server.
XFontStruct* LoadCoreFont(Display* display, int pixelSize, bool bold) {
  const char* weight = bold ? "bold" : "medium";
  char name[160];
  const char* families[] = {"helvetica", "*"};
  for (const char* family : families) {
    std::snprintf(name, sizeof name, "-*-%s-%s-r-normal--%d-*-*-*-p-*-iso8859-1", family,
                  weight, pixelSize);
    if (XFontStruct* font = X().XLoadQueryFont(display, name)) return font;
  }
  std::snprintf(name, sizeof name, "-misc-fixed-%s-r-*--13-*-*-*-*-*-iso8859-1", weight);
  if (XFontStruct* font = X().XLoadQueryFont(display, name)) return font;
  return X().XLoadQueryFont(display, "fixed");
}

}  // namespace

std::string ToLatin1(std::string_view utf8) {
  ShownText shown = ShowText(utf8);
  std::string out;
  for (size_t i = 0; i < shown.count(); ++i) {
    std::string_view character = shown.Characters(i, i + 1);
    unsigned char lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) out += character[0];
    else if (character.size() == 2 && lead <= 0xC3)
      out += static_cast<char>((lead & 0x1F) << 6 | (character[1] & 0x3F));
    else out += '?';
  }
  return out;
}

bool DialogFont::Open(Display* display, int screen, int pixelSize, bool bold) {
  display_ = display;
  if (X().hasXft) {
    char pattern[96];
    std::snprintf(pattern, sizeof pattern, "sans-serif:pixelsize=%d%s", pixelSize,
                  bold ? ":weight=bold" : "");
    xft_ = X().XftFontOpenName(display, screen, pattern);
  }
  if (xft_) {
    ascent_ = xft_->ascent;
    descent_ = xft_->descent;
  } else {
    core_ = LoadCoreFont(display, pixelSize, bold);
    if (!core_) return false;
    ascent_ = core_->ascent;
    descent_ = core_->descent;
  }
  int letters = static_cast<int>(sizeof kLetters - 1);
  averageWidth_ = std::max(1, (Width(kLetters) + letters / 2) / letters);
  return true;
}

void DialogFont::Close(Display* display) {
  if (xft_) X().XftFontClose(display, xft_);
  if (core_) X().XFreeFont(display, core_);
  xft_ = nullptr;
  core_ = nullptr;
}

int DialogFont::Width(std::string_view utf8) const {
  if (utf8.empty()) return 0;
  if (xft_) {
    std::string shown = ShowText(utf8).text;
    XGlyphInfo extents{};
    X().XftTextExtentsUtf8(display_, xft_, reinterpret_cast<const FcChar8*>(shown.data()),
                           static_cast<int>(shown.size()), &extents);
    return extents.xOff;
  }
  if (!core_) return 0;
  std::string bytes = ToLatin1(utf8);
  return X().XTextWidth(core_, bytes.data(), static_cast<int>(bytes.size()));
}

Canvas::Canvas(Display* display, int screen, Drawable target)
    : display_(display), screen_(screen), target_(target) {
  gc_ = X().XCreateGC(display, target, 0, nullptr);
  if (X().hasXft)
    draw_ = X().XftDrawCreate(display, target, X().XDefaultVisual(display, screen),
                              X().XDefaultColormap(display, screen));
}

Canvas::~Canvas() {
  for (auto& [rgb, colour] : fontColours_)
    X().XftColorFree(display_, X().XDefaultVisual(display_, screen_),
                     X().XDefaultColormap(display_, screen_), &colour);
  if (draw_) X().XftDrawDestroy(draw_);
  X().XFreeGC(display_, gc_);
}

unsigned long Canvas::Pixel(Rgb colour) {
  for (const auto& [rgb, pixel] : pixels_)
    if (rgb == colour) return pixel;
  XColor wanted{};
  wanted.red = static_cast<unsigned short>((colour >> 16 & 0xFF) * 0x101);
  wanted.green = static_cast<unsigned short>((colour >> 8 & 0xFF) * 0x101);
  wanted.blue = static_cast<unsigned short>((colour & 0xFF) * 0x101);
  wanted.flags = DoRed | DoGreen | DoBlue;
  unsigned long pixel = 0;
  if (X().XAllocColor(display_, X().XDefaultColormap(display_, screen_), &wanted))
    pixel = wanted.pixel;
  pixels_.emplace_back(colour, pixel);
  return pixel;
}

XftColor* Canvas::FontColour(Rgb colour) {
  for (auto& [rgb, made] : fontColours_)
    if (rgb == colour) return &made;
  XRenderColor value{};
  value.red = static_cast<unsigned short>((colour >> 16 & 0xFF) * 0x101);
  value.green = static_cast<unsigned short>((colour >> 8 & 0xFF) * 0x101);
  value.blue = static_cast<unsigned short>((colour & 0xFF) * 0x101);
  value.alpha = 0xFFFF;
  XftColor made{};
  if (!X().XftColorAllocValue(display_, X().XDefaultVisual(display_, screen_),
                              X().XDefaultColormap(display_, screen_), &value, &made))
    return nullptr;
  // Good until the next colour is added: the caller draws with it at once.
  return &fontColours_.emplace_back(colour, made).second;
}

void Canvas::Fill(int x, int y, int width, int height, Rgb colour) {
  if (width <= 0 || height <= 0) return;
  X().XSetForeground(display_, gc_, Pixel(colour));
  X().XFillRectangle(display_, target_, gc_, x, y, static_cast<unsigned>(width),
                     static_cast<unsigned>(height));
}

void Canvas::Line(int x1, int y1, int x2, int y2, Rgb colour, int thickness) {
  X().XSetForeground(display_, gc_, Pixel(colour));
  X().XSetLineAttributes(display_, gc_, static_cast<unsigned>(thickness > 1 ? thickness : 0),
                         LineSolid, thickness > 1 ? CapRound : CapProjecting, JoinRound);
  X().XDrawLine(display_, target_, gc_, x1, y1, x2, y2);
  X().XSetLineAttributes(display_, gc_, 0, LineSolid, CapButt, JoinMiter);
}

void Canvas::DottedFrame(int x, int y, int width, int height, Rgb colour) {
  if (width <= 1 || height <= 1) return;
  X().XSetForeground(display_, gc_, Pixel(colour));
  std::vector<XPoint> dots;
  auto dot = [&](int px, int py) {
    if (((px + py) & 1) == 0) dots.push_back({static_cast<short>(px), static_cast<short>(py)});
  };
  for (int px = x; px < x + width; ++px) {
    dot(px, y);
    dot(px, y + height - 1);
  }
  for (int py = y + 1; py < y + height - 1; ++py) {
    dot(x, py);
    dot(x + width - 1, py);
  }
  X().XDrawPoints(display_, target_, gc_, dots.data(), static_cast<int>(dots.size()),
                  CoordModeOrigin);
}

void Canvas::Polygon(const std::vector<XPoint>& points, Rgb colour) {
  X().XSetForeground(display_, gc_, Pixel(colour));
  std::vector<XPoint> copy = points;
  X().XFillPolygon(display_, target_, gc_, copy.data(), static_cast<int>(copy.size()), Complex,
                   CoordModeOrigin);
  X().XDrawLines(display_, target_, gc_, copy.data(), static_cast<int>(copy.size()),
                 CoordModeOrigin);
}

void Canvas::Ellipse(int x, int y, int width, int height, Rgb colour, bool filled) {
  X().XSetForeground(display_, gc_, Pixel(colour));
  if (filled)
    X().XFillArc(display_, target_, gc_, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), 0, 360 * 64);
  else
    X().XDrawArc(display_, target_, gc_, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), 0, 360 * 64);
}

int Canvas::Text(const DialogFont& font, int x, int y, std::string_view utf8, Rgb colour) {
  if (utf8.empty()) return 0;
  if (font.xft() && draw_) {
    std::string shown = ShowText(utf8).text;
    if (XftColor* ink = FontColour(colour))
      X().XftDrawStringUtf8(draw_, ink, font.xft(), x, y + font.ascent(),
                            reinterpret_cast<const FcChar8*>(shown.data()),
                            static_cast<int>(shown.size()));
    return font.Width(utf8);
  }
  if (!font.core()) return 0;
  std::string bytes = ToLatin1(utf8);
  X().XSetForeground(display_, gc_, Pixel(colour));
  X().XSetFont(display_, gc_, font.core()->fid);
  X().XDrawString(display_, target_, gc_, x, y + font.ascent(), bytes.data(),
                  static_cast<int>(bytes.size()));
  return font.Width(utf8);
}

void Canvas::Clip(int x, int y, int width, int height) {
  XRectangle area{static_cast<short>(x), static_cast<short>(y),
                  static_cast<unsigned short>(std::max(0, width)),
                  static_cast<unsigned short>(std::max(0, height))};
  X().XSetClipRectangles(display_, gc_, 0, 0, &area, 1, Unsorted);
  if (draw_) X().XftDrawSetClipRectangles(draw_, 0, 0, &area, 1);
}

void Canvas::ClearClip() {
  X().XSetClipMask(display_, gc_, None);
  if (draw_) X().XftDrawSetClip(draw_, nullptr);
}

}  // namespace x11
