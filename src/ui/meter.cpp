// The "Meter" control: a bar that fills from the left, with the status text drawn across
// it in the highlight colours on the filled part and in their inverse on the rest.
//
// Range and position live in the window's extra words (range at 0, position at 2). Every
// change of either repaints at once, before the message returns, so that an extraction
// that does not return to the message loop still moves the bar. The two opaque text
// outputs together cover the whole client area, so the class has no background brush.
#include <initializer_list>

#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr int RANGE_WORD = 0;
constexpr int POSITION_WORD = 2;
constexpr int METER_TEXT_SIZE = 100;

void RepaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// Background and text colour change places.
void SwapColours(HDC hdc) {
  COLORREF text = SetTextColor(hdc, GetBkColor(hdc));
  SetBkColor(hdc, text);
}

void PaintMeter(HWND hwnd) {
  uint16_t range = static_cast<uint16_t>(SendMessage(hwnd, METER_GETRANGE, 0, 0));
  uint16_t position = static_cast<uint16_t>(SendMessage(hwnd, METER_GETPOS, 0, 0));
  if (range == 0) {
    range = 1;
    position = 0;
  }
  char text[METER_TEXT_SIZE];
  FormatUnzipping(text, sizeof text);

  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd, &paint);
  HFONT previous = SelectMeterFont(hdc, nullptr, 1);
  SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
  SetTextAlign(hdc, TA_CENTER | TA_TOP);

  RECT client;
  GetClientRect(hwnd, &client);
  int width = client.right;
  int height = client.bottom;
  int fill = static_cast<int>(static_cast<uint32_t>(position) * static_cast<uint32_t>(width) /
                              range);
  UINT length = static_cast<UINT>(lstrlen(text));

  // The filled part, then the rest, each in its colours. The text is centred across the
  // whole meter, a quarter of the free height from the top.
  for (const RECT& part : {RECT{0, 0, fill, height}, RECT{fill, 0, width, height}}) {
    SwapColours(hdc);
    int textHeight = static_cast<int>(GetTextExtent(hdc, "X", 1) >> 16);
    ExtTextOut(hdc, width / 2, (height - textHeight) / 4, ETO_OPAQUE | ETO_CLIPPED, &part, text,
               length, nullptr);
  }

  SelectMeterFont(hdc, previous, 0);
  EndPaint(hwnd, &paint);
}

}  // namespace

ATOM RegisterMeterClass(HINSTANCE instance) {
  WNDCLASS meterClass{};
  meterClass.style = CS_VREDRAW | CS_HREDRAW;
  meterClass.lpfnWndProc = MeterWndProc;
  meterClass.cbClsExtra = 0;
  meterClass.cbWndExtra = 4;
  meterClass.hInstance = instance;
  meterClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  meterClass.lpszClassName = "Meter";
  return RegisterClass(&meterClass);
}

LRESULT MeterWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SendMessage(hwnd, METER_SETRANGE, 100, 0);
      SendMessage(hwnd, METER_SETPOS, 50, 0);
      return 0;
    case WM_PAINT:
      PaintMeter(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case METER_SETRANGE:
      SetWindowWord(hwnd, RANGE_WORD, static_cast<WORD>(wParam));
      RepaintNow(hwnd);
      return 0;
    case METER_GETRANGE:
      return GetWindowWord(hwnd, RANGE_WORD);
    case METER_SETPOS:
      SetWindowWord(hwnd, POSITION_WORD, static_cast<WORD>(wParam));
      RepaintNow(hwnd);
      return 0;
    case METER_GETPOS:
      return GetWindowWord(hwnd, POSITION_WORD);
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// A 6-point "Helv", its height measured on the screen, made and deleted anew every paint.
HFONT SelectMeterFont(HDC hdc, HFONT font, int create) {
  if (create) {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    LOGFONT description{};
    lstrcpy(description.lfFaceName, "Helv");
    description.lfHeight =
        static_cast<int16_t>(static_cast<int16_t>(GetDeviceCaps(screen, LOGPIXELSY) * 6) / -72);
    HFONT made = CreateFontIndirect(&description);
    DeleteDC(screen);
    if (!made) return nullptr;
    HFONT previous = SelectObject(hdc, made);
    // A font that could not be selected would never be put out again to be deleted.
    if (!previous) DeleteObject(made);
    return previous;
  }
  HGDIOBJ old = SelectObject(hdc, font);
  if (old) DeleteObject(old);
  return nullptr;
}
