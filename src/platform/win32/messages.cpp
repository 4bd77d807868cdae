// Messages, timers, painting, cursors and keys on Windows.
//
// A message from our code to one of our own windows goes straight to its procedure, as the
// system would deliver it within the same thread; every other one is translated to the
// system's layout and sent through the system, as one guarded entry point.
#include "platform/common/unwind_guard.h"
#include "platform/seam.h"
#include "platform/win32/user_internal.h"

namespace {

w32::Msg Raw(const MSG& msg) {
  return w32::Msg{msg.hwnd, msg.message, msg.wParam, msg.lParam, msg.time, msg.pt.x, msg.pt.y};
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (WNDPROC proc = user::ProcedureOf(hwnd)) return proc(hwnd, message, wParam, lParam);
  user::Message m = user::ToSystem(hwnd, message, wParam, lParam);
  return unwind_guard::Entry([&] { return w32::Send(hwnd, m.message, m.wParam, m.lParam); });
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  user::Message m = user::ToSystem(hwnd, message, wParam, lParam);
  return w32::Post(hwnd, m.message, m.wParam, m.lParam) ? TRUE : FALSE;
}

// The message is handed out in the program's layout; TranslateMessage and DispatchMessage
// take it back to the system's.
//
// A pass polls after every piece it writes, and the queue is nearly always empty. So the
// system is peeked only when its queue's status shows something there, and after an empty
// status the queue is asked again only once the tick count has moved on (a few
// milliseconds): a status costs nearly what a peek does where the system answers it
// through a server. Every answer in between is "nothing"; a message that arrives then is
// still new to the system, so a wait for messages would not sleep past it. On every
// PEEK_ANYWAY-th empty status the system is peeked all the same, so that it keeps seeing
// the program take its messages.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  constexpr unsigned PEEK_ANYWAY = 64;
  static bool emptyBefore = false;
  static uint32_t emptyAt = 0;
  static unsigned emptyAnswers = 0;
  uint32_t now = w32::TickCount();
  if (emptyBefore && now == emptyAt) return FALSE;
  emptyBefore = !w32::QueueHasMessages();
  emptyAt = now;
  if (emptyBefore && ++emptyAnswers % PEEK_ANYWAY != 0) return FALSE;
  w32::Msg raw{};
  if (!unwind_guard::Entry([&] { return w32::Peek(raw, hwnd, first, last, remove); })) return FALSE;
  user::Message m = user::FromSystem(raw.message, raw.wParam, raw.lParam);
  *msg = MSG{static_cast<HWND>(raw.hwnd), m.message, m.wParam, m.lParam, raw.time, POINT{raw.x, raw.y}};
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) { return w32::Translate(Raw(*msg)) ? TRUE : FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  user::Message m = user::ToSystem(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  w32::Msg raw = Raw(*msg);
  raw.message = m.message;
  raw.wParam = m.wParam;
  raw.lParam = m.lParam;
  return unwind_guard::Entry([&] { return w32::Dispatch(raw); });
}

UINT SetTimer(HWND hwnd, UINT id, UINT milliseconds, void*) { return w32::SetTimer(hwnd, id, milliseconds); }
BOOL KillTimer(HWND hwnd, UINT id) { return w32::KillTimer(hwnd, id) ? TRUE : FALSE; }

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  int r[4];
  if (rect) r[0] = rect->left, r[1] = rect->top, r[2] = rect->right, r[3] = rect->bottom;
  return w32::InvalidateRect(hwnd, rect ? r : nullptr, erase != FALSE) ? TRUE : FALSE;
}

void UpdateWindow(HWND hwnd) {
  unwind_guard::Entry([&] { w32::UpdateWindow(hwnd); });
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  int r[4];
  bool erase = false;
  auto hdc = static_cast<HDC>(w32::BeginPaint(hwnd, r, erase));
  *paint = PAINTSTRUCT{hdc, erase ? TRUE : FALSE, RECT{r[0], r[1], r[2], r[3]}};
  return hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT*) {
  w32::EndPaint(hwnd);
}

HCURSOR LoadCursor(HINSTANCE, uintptr_t id) { return static_cast<HCURSOR>(w32::LoadSystemCursor(id)); }
HCURSOR SetCursor(HCURSOR cursor) { return static_cast<HCURSOR>(w32::SetCursor(cursor)); }

short GetKeyState(int virtualKey) {
  if (PlatformSeam* seam = CurrentSeam(); seam && seam->shiftState && virtualKey == VK_SHIFT) return *seam->shiftState;
  return w32::KeyState(virtualKey);
}
