// The bridge's drawing calls, on the Windows GDI.
#include <windows.h>

#include "platform/win32/win_api.h"

namespace w32 {

namespace {
// Passes drawing requests to the GDI, casting handles through D and unpacking fonts, rectangles
// and texts into the system's structures. It keeps no state: the caller owns the contexts and
// fonts made here and returns them through DeleteDC and DeleteObject. A font is selected before
// measuring or drawing, and the object SelectObject returns goes back into the context before the
// font is deleted.
HDC D(void* hdc) { return static_cast<HDC>(hdc); }
}  // namespace

void* CreateDisplayContext() { return CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr); }
bool DeleteDC(void* hdc) { return ::DeleteDC(D(hdc)) != 0; }
int DeviceCaps(void* hdc, int index) { return GetDeviceCaps(D(hdc), index); }

void* MakeFont(const Font& font) {
  LOGFONTW lf{};
  lf.lfHeight = font.height;
  lf.lfWidth = font.width;
  lf.lfEscapement = font.escapement;
  lf.lfOrientation = font.orientation;
  lf.lfWeight = font.weight;
  lf.lfItalic = font.italic;
  lf.lfUnderline = font.underline;
  lf.lfStrikeOut = font.strikeOut;
  lf.lfCharSet = font.charSet;
  lf.lfOutPrecision = font.outPrecision;
  lf.lfClipPrecision = font.clipPrecision;
  lf.lfQuality = font.quality;
  lf.lfPitchAndFamily = font.pitchAndFamily;
  // The field holds LF_FACESIZE (32) characters with the NUL, so a longer name is cut to 31 and
  // still ended.
  lstrcpynW(lf.lfFaceName, font.face.c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

void* SelectObject(void* hdc, void* object) { return ::SelectObject(D(hdc), static_cast<HGDIOBJ>(object)); }
bool DeleteObject(void* object) { return ::DeleteObject(static_cast<HGDIOBJ>(object)) != 0; }
uint32_t SysColor(int index) { return GetSysColor(index); }
uint32_t SetBkColor(void* hdc, uint32_t colour) { return ::SetBkColor(D(hdc), colour); }
uint32_t SetTextColor(void* hdc, uint32_t colour) { return ::SetTextColor(D(hdc), colour); }
uint32_t BkColor(void* hdc) { return GetBkColor(D(hdc)); }
unsigned SetTextAlign(void* hdc, unsigned align) { return ::SetTextAlign(D(hdc), align); }

bool TextExtent(void* hdc, const std::wstring& text, int& width, int& height) {
  SIZE size{};
  // On failure width and height keep the caller's values.
  if (!GetTextExtentPoint32W(D(hdc), text.c_str(), static_cast<int>(text.size()), &size)) return false;
  width = size.cx;
  height = size.cy;
  return true;
}

bool PutText(void* hdc, int x, int y, unsigned options, const int* rect, const std::wstring& text) {
  RECT r;
  // Filled only when a rectangle is given, in the order left, top, right, bottom; otherwise the
  // GDI gets null.
  if (rect) r = RECT{rect[0], rect[1], rect[2], rect[3]};
  return ExtTextOutW(D(hdc), x, y, options, rect ? &r : nullptr, text.c_str(), static_cast<UINT>(text.size()),
                     nullptr) != 0;
}

}  // namespace w32
