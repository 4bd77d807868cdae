// Keyboard focus, the last active popup and the cursor.
#include "platform/wm/wm_internal.h"

using namespace wm;

// Holds one focus handle and one cursor id for the whole program. A focus change stores the new
// handle first and then sends WM_KILLFOCUS and WM_SETFOCUS, whose handlers may move the focus
// again. The last active popup is not stored: each call searches the top-level order for it.
HWND wm::focusWindow = nullptr;

namespace {
uintptr_t currentCursor = IDC_ARROW;
}

HWND SetFocus(HWND hwnd) {
  unwind_guard::EntryScope entry;
  HWND old = focusWindow;
  if (hwnd && !FindWindowRecord(hwnd)) return nullptr;
  if (hwnd == old) return old;
  focusWindow = hwnd;
  if (Window* previous = FindWindowRecord(old)) {
    MarkInvalid(previous);
    CallProc(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    NotifyDriver(old);
  }
  // The WM_KILLFOCUS handler may have moved the focus or destroyed hwnd; WM_SETFOCUS is then not
  // sent.
  if (Window* next = FindWindowRecord(hwnd); next && focusWindow == hwnd) {
    MarkInvalid(next);
    // Read before the call, as the handler may destroy next.
    HWND parent = next->parent;
    CallProc(next, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    NotifyDriver(hwnd);
    if (focusWindow == hwnd) ShowDefaultLook(parent);
  }
  return old;
}

// A stored handle whose window is gone reads as no focus.
HWND GetFocus() { return FindWindowRecord(focusWindow) ? focusWindow : nullptr; }

void wm::LoseFocusInside(HWND hwnd) {
  if (focusWindow && IsAncestor(hwnd, focusWindow)) SetFocus(nullptr);
}

HWND GetLastActivePopup(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return nullptr;
  // The frontmost visible popup whose chain of owners leads to hwnd.
  auto& order = TopLevelOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (*it == hwnd) break;
    Window* popup = FindWindowRecord(*it);
    if (!popup || !(popup->style & WS_VISIBLE)) continue;
    // With B owned by A, C owned by B and C visible in front, A yields C: its owners are B, then
    // A.
    for (Window* owner = FindWindowRecord(popup->owner); owner;
         owner = FindWindowRecord(owner->owner))
      if (owner->hwnd == hwnd) return *it;
  }
  return hwnd;
}

HCURSOR LoadCursor(HINSTANCE, uintptr_t id) { return reinterpret_cast<HCURSOR>(id); }

HCURSOR SetCursor(HCURSOR cursor) {
  uintptr_t old = currentCursor;
  currentCursor = reinterpret_cast<uintptr_t>(cursor);
  if (old != currentCursor) NotifyDriver(nullptr);
  return reinterpret_cast<HCURSOR>(old);
}

uintptr_t WmCursor() { return currentCursor; }
