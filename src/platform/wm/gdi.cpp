// The GDI subset: device contexts, fonts, colours, text extents and recorded text output.
//
// Nothing is rasterised here. Each ExtTextOut is kept as a record in the painted window's
// picture (the front end draws it) and, in tests, in the seam. Text is measured in the
// cells of the dialog font: the system font is 6 x 13 pixels; a font of height h pixels
// is h high and h * 6 / 13 (rounded, at least 1) wide per character.
#include <cstdlib>

#include "platform/wm/wm_internal.h"

using namespace wm;

namespace {

struct DeviceContext {
  HWND hwnd = nullptr;  // null: the screen
  COLORREF textColour = 0x000000;
  COLORREF backColour = 0xFFFFFF;
  UINT align = TA_TOP;
  HGDIOBJ font = nullptr;
};

constinit HandleTable<DeviceContext> contexts;
constinit HandleTable<LOGFONT> fonts;
uintptr_t nextObject = 0x1000;

// The system font, selected into every new context; never deleted. Made at its first use.
HGDIOBJ stockFont = nullptr;

HGDIOBJ StockFont() {
  if (!stockFont) {
    auto* font = new LOGFONT{};
    font->lfHeight = WM_CHAR_HEIGHT;
    uintptr_t handle = nextObject++;
    fonts.Add(handle, font);
    stockFont = reinterpret_cast<HGDIOBJ>(handle);
  }
  return stockFont;
}

DeviceContext* FindContext(HDC hdc) {
  return contexts.Find(reinterpret_cast<uintptr_t>(hdc));
}

void CountObject(int change) {
  if (PlatformSeam* seam = CurrentSeam()) seam->gdiObjects += change;
}

HDC NewContext(HWND hwnd) {
  auto* context = new DeviceContext;
  context->hwnd = hwnd;
  context->font = StockFont();
  uintptr_t handle = nextObject++;
  contexts.Add(handle, context);
  return reinterpret_cast<HDC>(handle);
}

}  // namespace

HDC wm::WindowDeviceContext(HWND hwnd) { return NewContext(hwnd); }
void wm::ReleaseDeviceContext(HDC hdc) { contexts.Remove(reinterpret_cast<uintptr_t>(hdc)); }

HDC CreateDC(const char*, const char*, const char*, const void*) {
  CountObject(1);
  return NewContext(nullptr);
}

BOOL DeleteDC(HDC hdc) {
  if (!FindContext(hdc)) return FALSE;
  ReleaseDeviceContext(hdc);
  CountObject(-1);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!FindContext(hdc)) return 0;
  return index == LOGPIXELSY || index == LOGPIXELSX ? 96 : 0;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  PlatformSeam* seam = CurrentSeam();
  if (!font || (seam && seam->fontsAvailable && !*seam->fontsAvailable)) return nullptr;
  uintptr_t handle = nextObject++;
  fonts.Add(handle, new LOGFONT(*font));
  CountObject(1);
  return reinterpret_cast<HFONT>(handle);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DeviceContext* context = FindContext(hdc);
  if (!context || !fonts.Find(reinterpret_cast<uintptr_t>(object))) return nullptr;
  HGDIOBJ old = context->font;
  context->font = object;
  return old;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == StockFont()) return TRUE;
  if (!fonts.Remove(reinterpret_cast<uintptr_t>(object))) return FALSE;
  contexts.ForEach([&](DeviceContext& context) {
    if (context.font == object) context.font = StockFont();
  });
  CountObject(-1);
  return TRUE;
}

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_HIGHLIGHT: return 0x800000;      // navy (0x00BBGGRR)
    case COLOR_HIGHLIGHTTEXT: return 0xFFFFFF;  // white
    case 5: return 0xFFFFFF;                    // window
    case 8: return 0x000000;                    // window text
    case 15: return 0xC0C0C0;                   // button face
    default: return 0x000000;
  }
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  DeviceContext* context = FindContext(hdc);
  if (!context) return 0;
  COLORREF old = context->backColour;
  context->backColour = colour;
  return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  DeviceContext* context = FindContext(hdc);
  if (!context) return 0;
  COLORREF old = context->textColour;
  context->textColour = colour;
  return old;
}

COLORREF GetBkColor(HDC hdc) {
  DeviceContext* context = FindContext(hdc);
  return context ? context->backColour : 0;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  DeviceContext* context = FindContext(hdc);
  if (!context) return 0;
  UINT old = context->align;
  context->align = align;
  return old;
}

DWORD GetTextExtent(HDC hdc, const char*, int length) {
  DeviceContext* context = FindContext(hdc);
  if (!context) return 0;
  // A context's font is always a live one (DeleteObject gives its contexts the stock font).
  const LOGFONT* selected = fonts.Find(reinterpret_cast<uintptr_t>(context->font));
  const LOGFONT font = selected ? *selected : LOGFONT{};
  int height = font.lfHeight ? std::abs(font.lfHeight) : WM_CHAR_HEIGHT;
  int width = font.lfWidth ? std::abs(font.lfWidth) : (height * WM_CHAR_WIDTH + 6) / WM_CHAR_HEIGHT;
  if (width < 1) width = 1;
  DWORD total = static_cast<DWORD>(width * (length > 0 ? length : 0)) & 0xFFFF;
  return total | static_cast<DWORD>(height) << 16;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text,
                UINT length, const int*) {
  DeviceContext* context = FindContext(hdc);
  if (!context) return FALSE;
  TextOutCall call{};
  call.hwnd = context->hwnd;
  call.x = x;
  call.y = y;
  call.options = options;
  call.align = context->align;
  if (rect) call.rect = *rect;
  if (text) call.text.assign(text, length);
  call.textColour = context->textColour;
  call.backColour = context->backColour;
  if (Window* window = FindWindowRecord(context->hwnd)) window->drawing.push_back(call);
  if (PlatformSeam* seam = CurrentSeam()) seam->textOuts.push_back(call);
  return TRUE;
}
