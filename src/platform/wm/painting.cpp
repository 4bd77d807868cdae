// Painting: invalid windows, UpdateWindow, BeginPaint and EndPaint.
//
// A window that needs painting gets WM_PAINT from the queue once nothing is posted, or at
// once from UpdateWindow. BeginPaint validates it and starts a new record of what it
// draws; EndPaint hands the finished picture to the front end.
#include "platform/wm/wm_internal.h"

using namespace wm;

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  if (!hwnd) {
    for (HWND top : TopLevelOrder()) InvalidateRect(top, nullptr, FALSE);
    return TRUE;
  }
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  MarkInvalid(window);
  return TRUE;
}

void UpdateWindow(HWND hwnd) {
  unwind_guard::EntryScope entry;
  Window* window = FindWindowRecord(hwnd);
  // A hidden window has nothing to paint until it is shown, nor one that nobody sees.
  if (window && window->invalid && EffectivelyVisible(window) && PaintSeen())
    CallProc(window, WM_PAINT, 0, 0);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !paint) return nullptr;
  window->invalid = false;
  window->drawing.clear();
  paint->hdc = WindowDeviceContext(hwnd);
  paint->fErase = FALSE;
  paint->rcPaint = ClientRect(window);
  return paint->hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint) ReleaseDeviceContext(paint->hdc);
  if (FindWindowRecord(hwnd)) NotifyDriver(hwnd);
}
