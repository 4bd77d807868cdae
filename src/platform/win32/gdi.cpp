// Drawing on Windows: the GDI subset the meter paints with. Texts are UTF-8 here and
// UTF-16 for the system; fonts come in the 3.x description.
#include <cstring>

#include "platform/gdi.h"
#include "platform/win32/user_internal.h"

// All four arguments are ignored: whatever driver or device the caller names, the answer is a
// display context.
HDC CreateDC(const char*, const char*, const char*, const void*) {
  return static_cast<HDC>(w32::CreateDisplayContext());
}
BOOL DeleteDC(HDC hdc) { return w32::DeleteDC(hdc) ? TRUE : FALSE; }
int GetDeviceCaps(HDC hdc, int index) { return w32::DeviceCaps(hdc, index); }

// A null description gives a null font. The braces below fill w32::Font by position, so their
// order must follow its fields. The face name is measured with strnlen because a name that fills
// lfFaceName has no terminator.
HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  w32::Font f{font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight,
              font->lfItalic, font->lfUnderline, font->lfStrikeOut, font->lfCharSet, font->lfOutPrecision,
              font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily,
              user::Wide(font->lfFaceName, static_cast<int>(strnlen(font->lfFaceName, sizeof font->lfFaceName)))};
  return static_cast<HFONT>(w32::MakeFont(f));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) { return static_cast<HGDIOBJ>(w32::SelectObject(hdc, object)); }
BOOL DeleteObject(HGDIOBJ object) { return w32::DeleteObject(object) ? TRUE : FALSE; }
COLORREF GetSysColor(int index) { return w32::SysColor(index); }
COLORREF SetBkColor(HDC hdc, COLORREF colour) { return w32::SetBkColor(hdc, colour); }
COLORREF SetTextColor(HDC hdc, COLORREF colour) { return w32::SetTextColor(hdc, colour); }
COLORREF GetBkColor(HDC hdc) { return w32::BkColor(hdc); }
UINT SetTextAlign(HDC hdc, UINT align) { return w32::SetTextAlign(hdc, align); }

// Packs the size as 3.x does, height in the high word and width in the low: 50 wide and 16 high
// gives 0x00100032. Each is cut to 16 bits, so a width of 65537 reads as 1. A failed measurement
// gives 0.
DWORD GetTextExtent(HDC hdc, const char* text, int length) {
  int width = 0, height = 0;
  if (!w32::TextExtent(hdc, user::Wide(text, length), width, height)) return 0;
  return (static_cast<DWORD>(height & 0xFFFF) << 16) | static_cast<DWORD>(width & 0xFFFF);
}

// The last argument, the character spacing, is ignored. Without a rectangle r stays unset, so a
// null pointer is passed in its place.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length, const int*) {
  int r[4];
  if (rect) r[0] = rect->left, r[1] = rect->top, r[2] = rect->right, r[3] = rect->bottom;
  return w32::PutText(hdc, x, y, options, rect ? r : nullptr, user::Wide(text, static_cast<int>(length))) ? TRUE
                                                                                                            : FALSE;
}
