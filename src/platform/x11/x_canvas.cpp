// The dialog font and the canvas, over Xft or the core protocol.
#include "platform/x11/x_canvas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/x11/x_text.h"

namespace x11 {
namespace {

// Measures and draws for the dialogs on one drawable, with Xft where its font opened and with core
// protocol requests otherwise. A font is opened before it measures or draws, and its choice of Xft
// or core then decides how text is converted, measured and drawn. Core shapes and core text first
// put their colour into the one shared graphics context, while Xft text takes its colour from the
// same small table. The clip is held twice, by that context and by the Xft drawing handle, so both
// are set and cleared together.
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Core fonts to try: those with Unicode characters first, so that Greek or Cyrillic is
// not drawn as '?' only because Latin-1 came first; among them and then among the Latin-1
// ones, nearest to the classic dialog font first; "fixed" is on every server. Each name is
// a pattern of the weight and the size, one after the other.
constexpr char kCoreFonts[] =
    "-*-helvetica-%s-r-normal--%d-*-*-*-p-*-iso10646-1\0"
    "-misc-fixed-%s-r-*--13-*-*-*-*-*-iso10646-1\0"
    "-*-helvetica-%s-r-normal--%d-*-*-*-p-*-iso8859-1\0"
    "-*-*-%s-r-normal--%d-*-*-*-p-*-iso8859-1\0"
    "-misc-fixed-%s-r-*--13-*-*-*-*-*-iso8859-1\0"
    "fixed\0";

XFontStruct* LoadCoreFont(Display* display, int pixelSize, bool bold) {
  char name[160];
  // The literal's own final NUL after the last "\0" makes an empty string, which ends the walk; a
  // new pattern needs its "\0" too, or it runs into the next one.
  for (const char* pattern = kCoreFonts; *pattern; pattern += std::strlen(pattern) + 1) {
    // The patterns without a size leave it unused.
    std::snprintf(name, sizeof name, pattern, bold ? "bold" : "medium", pixelSize);
    if (XFontStruct* font = X().XLoadQueryFont(display, name)) return font;
  }
  return nullptr;
}

// Whether the core font has character c: in its rows and columns, and with metrics (the
// server gives a character the font lacks all of them zero). A font of one row (Latin-1)
// has none past U+00FF, and no core font one past U+FFFF.
bool HasCharacter(const XFontStruct* font, unsigned c) {
  unsigned row = c >> 8, column = c & 0xFF;
  if (row < font->min_byte1 || row > font->max_byte1 || column < font->min_char_or_byte2 ||
      column > font->max_char_or_byte2)
    return false;
  if (!font->per_char) return true;
  const XCharStruct& m =
      font->per_char[(row - font->min_byte1) *
                         (font->max_char_or_byte2 - font->min_char_or_byte2 + 1) +
                     column - font->min_char_or_byte2];
  return m.width || m.lbearing || m.rbearing || m.ascent || m.descent;
}

// A colour channel of 0xRRGGBB (shift 16, 8, 0) in the 16 bits that X takes.
unsigned short Channel(Rgb colour, int shift) {
  // Multiplying by 0x101 repeats the byte, so that the full range maps onto the full range: 0xFF
  // gives 0xFFFF, 0x80 gives 0x8080 and 0 stays 0.
  return static_cast<unsigned short>((colour >> shift & 0xFF) * 0x101);
}

}  // namespace

std::string ToLatin1(std::string_view utf8) {
  std::string shown = ShowText(utf8).text, out;
  // Shown text is valid UTF-8: a lead byte of C2 or C3 starts a Latin-1 character and
  // has its continuation byte after it; any other lead starts one beyond Latin-1.
  for (size_t i = 0; i < shown.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(shown[i]);
    // Continuation bytes (80 to BF) match no branch and add nothing, so a character beyond Latin-1
    // gives a single '?' however many bytes it has.
    if (c < 0x80) out += static_cast<char>(c);
    else if (c > 0xC3) out += '?';
    else if (c >= 0xC0) out += static_cast<char>((c & 0x1F) << 6 | (shown[i + 1] & 0x3F));
  }
  return out;
}

bool DialogFont::Open(Display* display, int screen, int pixelSize, bool bold) {
  display_ = display;
  if (X().hasXft) {
    char name[96];
    std::snprintf(name, sizeof name, "sans-serif:pixelsize=%d%s", pixelSize,
                  bold ? ":weight=bold" : "");
    xft_ = X().XftFontOpenName(display, screen, name);
    // The pattern completed as Xft completes it to open a font: what the fonts for the
    // characters this one lacks are sorted by.
    if (xft_ && (pattern_ = X().FcNameParse(reinterpret_cast<const FcChar8*>(name)))) {
      X().FcConfigSubstitute(nullptr, pattern_, FcMatchPattern);
      X().XftDefaultSubstitute(display, screen, pattern_);
    }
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
  while (fallbackCount_ > 0) X().XftFontClose(display, fallbacks_[--fallbackCount_]);
  if (sorted_) X().FcFontSetDestroy(sorted_);
  if (pattern_) X().FcPatternDestroy(pattern_);
  if (xft_) X().XftFontClose(display, xft_);
  if (core_) X().XFreeFont(display, core_);
  sorted_ = nullptr;
  pattern_ = nullptr;
  listed_ = false;
  xft_ = nullptr;
  core_ = nullptr;
}

std::string DialogFont::Bytes(std::string_view utf8) const {
  std::string shown = ShowText(utf8).text;
  if (xft_) return shown;
  std::string pairs;
  for (size_t pos = 0; pos < shown.size();) {
    unsigned c;
    pos += DecodeUtf8(shown, pos, &c);
    if (!HasCharacter(core_, c)) c = '?';
    pairs += static_cast<char>(c >> 8);
    pairs += static_cast<char>(c & 0xFF);
  }
  return pairs;
}

XftFont* DialogFont::FontFor(unsigned c) const {
  if (X().XftCharExists(display_, xft_, c)) return xft_;
  for (int i = 0; i < fallbackCount_; ++i)
    if (X().XftCharExists(display_, fallbacks_[i], c)) return fallbacks_[i];
  if (!listed_ && pattern_) {
    listed_ = true;
    FcResult result;
    // Trimmed: a font that adds no character to those before it is left out.
    sorted_ = X().FcFontSort(nullptr, pattern_, FcTrue, nullptr, &result);
  }
  if (!sorted_ || fallbackCount_ == FALLBACKS) return xft_;
  for (int i = 0; i < sorted_->nfont; ++i) {
    FcCharSet* characters;
    if (X().FcPatternGetCharSet(sorted_->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
        !X().FcCharSetHasChar(characters, c))
      continue;
    FcPattern* chosen = X().FcFontRenderPrepare(nullptr, pattern_, sorted_->fonts[i]);
    // A font that opens owns its pattern.
    XftFont* font = chosen ? X().XftFontOpenPattern(display_, chosen) : nullptr;
    if (!font) {
      if (chosen) X().FcPatternDestroy(chosen);
      break;
    }
    return fallbacks_[fallbackCount_++] = font;
  }
  return xft_;
}

int DialogFont::Runs(std::string_view utf8, XftDraw* draw, const XftColor* ink, int x,
                     int y) const {
  std::string shown = ShowText(utf8).text;
  int start = x;
  for (size_t pos = 0, end; pos < shown.size(); pos = end) {
    // The run: the characters from pos on that one font draws.
    XftFont* font = nullptr;
    for (end = pos; end < shown.size();) {
      unsigned c;
      int length = DecodeUtf8(shown, end, &c);
      XftFont* own = FontFor(c);
      if (font && own != font) break;
      font = own;
      end += length;
    }
    auto bytes = reinterpret_cast<const FcChar8*>(shown.data() + pos);
    int length = static_cast<int>(end - pos);
    if (draw) X().XftDrawStringUtf8(draw, ink, font, x, y, bytes, length);
    XGlyphInfo extents{};
    X().XftTextExtentsUtf8(display_, font, bytes, length, &extents);
    x += extents.xOff;
  }
  return x - start;
}

int DialogFont::Width(std::string_view utf8) const {
  if (xft_) return Runs(utf8);
  if (!core_) return 0;
  std::string pairs = Bytes(utf8);
  return X().XTextWidth16(core_, reinterpret_cast<const XChar2b*>(pairs.data()),
                          static_cast<int>(pairs.size() / 2));
}

Canvas::Canvas(Display* display, int screen, Drawable target)
    : display_(display),
      visual_(X().XDefaultVisual(display, screen)),
      colormap_(X().XDefaultColormap(display, screen)),
      target_(target) {
  gc_ = X().XCreateGC(display, target, 0, nullptr);
  if (X().hasXft) draw_ = X().XftDrawCreate(display, target, visual_, colormap_);
}

// The display must still be open here, since the colours, the Xft handle and the context are all
// released through it.
Canvas::~Canvas() {
  for (int i = 0; i < colourCount_; ++i) Forget(colours_[i]);
  if (draw_) X().XftDrawDestroy(draw_);
  X().XFreeGC(display_, gc_);
}

void Canvas::Forget(Colour& colour) {
  if (colour.hasFont) X().XftColorFree(display_, visual_, colormap_, &colour.font);
}

Canvas::Colour& Canvas::Find(Rgb rgb) {
  for (int i = 0; i < colourCount_; ++i)
    if (colours_[i].rgb == rgb) return colours_[i];
  // The entry to fill is always the last one counted. With room left the count grows first; at 16
  // it stays, and entry 15 must give up its Xft colour before it is overwritten.
  if (colourCount_ < COLOURS) ++colourCount_;
  else Forget(colours_[COLOURS - 1]);
  // Good until the next colour is added: the caller draws with it at once.
  return colours_[colourCount_ - 1] = Colour{rgb, false, false, 0, {}};
}

void Canvas::Ink(Rgb rgb) {
  Colour& colour = Find(rgb);
  if (!colour.hasPixel) {
    XColor wanted{};
    wanted.red = Channel(rgb, 16);
    wanted.green = Channel(rgb, 8);
    wanted.blue = Channel(rgb, 0);
    wanted.flags = DoRed | DoGreen | DoBlue;
    colour.pixel = X().XAllocColor(display_, colormap_, &wanted) ? wanted.pixel : 0;
    // Set even when the allocation failed, so the entry keeps pixel 0 and the server is not asked
    // again at each drawing.
    colour.hasPixel = true;
  }
  X().XSetForeground(display_, gc_, colour.pixel);
}

XftColor* Canvas::FontColour(Rgb rgb) {
  Colour& colour = Find(rgb);
  if (!colour.hasFont) {
    XRenderColor value{Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0), 0xFFFF};
    colour.hasFont = X().XftColorAllocValue(display_, visual_, colormap_, &value, &colour.font);
  }
  // Null when Xft could not allocate the colour; Text then draws nothing, and the next call tries
  // again.
  return colour.hasFont ? &colour.font : nullptr;
}

void Canvas::Fill(int x, int y, int width, int height, Rgb colour) {
  // A negative size would turn into a huge unsigned one in the request.
  if (width <= 0 || height <= 0) return;
  Ink(colour);
  X().XFillRectangle(display_, target_, gc_, x, y, static_cast<unsigned>(width),
                     static_cast<unsigned>(height));
}

void Canvas::Line(int x1, int y1, int x2, int y2, Rgb colour, int thickness) {
  Ink(colour);
  // Width 0 is X's thin line, one pixel wide; thicker lines get round ends.
  X().XSetLineAttributes(display_, gc_, static_cast<unsigned>(thickness > 1 ? thickness : 0),
                         LineSolid, thickness > 1 ? CapRound : CapProjecting, JoinRound);
  X().XDrawLine(display_, target_, gc_, x1, y1, x2, y2);
  // Polygon and Ellipse outline with the same context and set no line attributes, so a thick line
  // must not leave its own behind.
  X().XSetLineAttributes(display_, gc_, 0, LineSolid, CapButt, JoinMiter);
}

void Canvas::DottedFrame(int x, int y, int width, int height, Rgb colour) {
  if (width <= 1 || height <= 1) return;
  Ink(colour);
  // The dots go out in batches; their order does not matter.
  XPoint dots[128];
  int count = 0;
  int right = x + width - 1, bottom = y + height - 1;
  auto dot = [&](int px, int py) {
    // Parity goes by the position in the drawable, not along the edge, so the pattern runs evenly
    // around corners. A 4 by 3 frame at (0, 0) gets (0, 0), (2, 0), (0, 2), (2, 2) and, on its
    // right side, (3, 1).
    if ((px + py) & 1) return;
    dots[count++] = {static_cast<short>(px), static_cast<short>(py)};
    // Sending the full batch at once keeps count a valid index for the next dot.
    if (count == 128) {
      X().XDrawPoints(display_, target_, gc_, dots, count, CoordModeOrigin);
      count = 0;
    }
  };
  for (int px = x; px <= right; ++px) {
    dot(px, y);
    dot(px, bottom);
  }
  // The rows above and below have drawn the corners already.
  for (int py = y + 1; py < bottom; ++py) {
    dot(x, py);
    dot(right, py);
  }
  X().XDrawPoints(display_, target_, gc_, dots, count, CoordModeOrigin);
}

void Canvas::Polygon(XPoint* points, int count, Rgb colour) {
  Ink(colour);
  X().XFillPolygon(display_, target_, gc_, points, count, Complex, CoordModeOrigin);
  // Filling leaves out pixels on some of the edges by X's rules; the outline covers them.
  X().XDrawLines(display_, target_, gc_, points, count, CoordModeOrigin);
}

// X measures angles in 64ths of a degree, hence 360 * 64 for the whole turn. The outline reaches
// one pixel further right and down than the filled shape of the same size.
void Canvas::Ellipse(int x, int y, int width, int height, Rgb colour, bool filled) {
  Ink(colour);
  (filled ? X().XFillArc : X().XDrawArc)(display_, target_, gc_, x, y,
                                         static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 360 * 64);
}

void Canvas::Text(const DialogFont& font, int x, int y, std::string_view utf8, Rgb colour) {
  if (utf8.empty() || !(font.xft() ? draw_ != nullptr : font.core() != nullptr)) return;
  y += font.ascent();
  if (font.xft()) {
    if (XftColor* ink = FontColour(colour)) font.Runs(utf8, draw_, ink, x, y);
    return;
  }
  std::string pairs = font.Bytes(utf8);
  Ink(colour);
  X().XSetFont(display_, gc_, font.core()->fid);
  X().XDrawString16(display_, target_, gc_, x, y, reinterpret_cast<const XChar2b*>(pairs.data()),
                    static_cast<int>(pairs.size() / 2));
}

// A negative size becomes 0 and clips everything away, where the cast alone would wrap it to a
// large one.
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
