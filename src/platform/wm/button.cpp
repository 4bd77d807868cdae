// The BUTTON class: push buttons, default push buttons and automatic check boxes.
//
// A button is clicked by the mouse (pressed on it, and released over it: it shows pressed
// while the pointer is over it, and a release elsewhere does nothing) or by the space bar
// while it has the focus (press and release of the key); an automatic check box then
// toggles its check. Either way the parent gets WM_COMMAND with BN_CLICKED.
#include "platform/wm/wm_internal.h"

using namespace wm;

LRESULT wm::SendCommand(HWND dialog, int id, HWND control, WORD code) {
  LPARAM lParam = static_cast<LPARAM>(reinterpret_cast<uintptr_t>(control) & 0xFFFF) |
                  static_cast<LPARAM>(code) << 16;
  return SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), lParam);
}

void wm::NotifyParent(HWND control, WORD code) {
  Window* window = FindWindowRecord(control);
  if (window && window->parent) SendCommand(window->parent, window->id, control, code);
}

static bool IsCheckBox(const Window* window) {
  return (window->style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

void wm::ClickButton(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return;
  if (IsCheckBox(window)) window->checked = !window->checked;
  MarkInvalid(window);
  NotifyDriver(hwnd);
  NotifyParent(hwnd, BN_CLICKED);
}

// Whether the point of a mouse message (client coordinates) is over the button.
static bool Over(const Window* window, LPARAM lParam) {
  int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  RECT client = ClientRect(window);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

static void SetPressed(Window* window, bool pressed) {
  if (window->pressed == pressed) return;
  window->pressed = pressed;
  MarkInvalid(window);
  NotifyDriver(window->hwnd);
}

LRESULT wm::ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  switch (message) {
    case WM_GETDLGCODE:
      if (IsCheckBox(window)) return DLGC_BUTTON;
      return DLGC_BUTTON | ((window->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON
                                ? DLGC_DEFPUSHBUTTON
                                : DLGC_UNDEFPUSHBUTTON);
    case BM_GETCHECK:
      return window->checked ? 1 : 0;
    case BM_SETCHECK:
      if (IsCheckBox(window) && window->checked != (wParam != 0)) {
        window->checked = wParam != 0;
        MarkInvalid(window);
        NotifyDriver(hwnd);
      }
      return 0;
    case BM_GETSTATE:
      return (window->checked ? 1 : 0) | (window->pressed ? 4 : 0) | (focusWindow == hwnd ? 8 : 0);
    case BM_SETSTATE:
      SetPressed(window, wParam != 0);
      return 0;
    case BM_SETSTYLE:
      window->style = (window->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      if (lParam) MarkInvalid(window);
      NotifyDriver(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      if ((window = FindWindowRecord(hwnd))) {
        window->tracking = true;
        SetPressed(window, true);
      }
      return 0;
    case WM_MOUSEMOVE:
      // Held down: pressed while the pointer is over it.
      if (window->tracking) SetPressed(window, Over(window, lParam));
      return 0;
    case WM_LBUTTONUP:
      // Released over it: the click; anywhere else: nothing.
      if (window->tracking) {
        window->tracking = false;
        bool over = Over(window, lParam);
        SetPressed(window, false);
        if (over) ClickButton(hwnd);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SetPressed(window, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && window->pressed && !window->tracking) {
        SetPressed(window, false);
        ClickButton(hwnd);
      }
      return 0;
    case WM_KILLFOCUS:
      window->tracking = false;
      SetPressed(window, false);
      return 0;
    case WM_SETFOCUS:
    case WM_ENABLE:
      MarkInvalid(window);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
