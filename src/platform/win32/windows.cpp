// Window services on Windows: texts, queries, placement, focus, extra words.
#include <cstring>

#include "platform/common/unwind_guard.h"
#include "platform/win32/copy_text.h"
#include "platform/win32/user_internal.h"

namespace user {

// A negative length means the text ends at its NUL. Otherwise exactly that many bytes are taken,
// so the caller must have them readable: "abc" with 2 gives "ab", with -1 "abc". Null text gives
// an empty string.
std::wstring Wide(const char* text, int length) {
  if (!text) return {};
  return w32::Wide(length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length)));
}

std::string Narrow(const std::wstring& text) { return w32::Utf8(text); }


}  // namespace user

WORD GetWindowWord(HWND hwnd, int offset) { return w32::WindowWord(hwnd, offset); }
WORD SetWindowWord(HWND hwnd, int offset, WORD value) { return w32::SetWindowWord(hwnd, offset, value); }
HWND GetParent(HWND hwnd) { return static_cast<HWND>(w32::Parent(hwnd)); }
HWND GetDlgItem(HWND dialog, int id) { return static_cast<HWND>(w32::DialogItem(dialog, id)); }
int GetDlgCtrlID(HWND hwnd) { return w32::ControlId(hwnd); }
BOOL IsWindow(HWND hwnd) { return w32::IsWindow(hwnd); }
BOOL IsWindowVisible(HWND hwnd) { return w32::IsWindowVisible(hwnd); }
BOOL IsWindowEnabled(HWND hwnd) { return w32::IsWindowEnabled(hwnd); }

// Showing a window sends it messages before the call returns, so window procedures can run inside
// the guarded lambda.
BOOL ShowWindow(HWND hwnd, int command) {
  return unwind_guard::Entry([&] { return w32::ShowWindow(hwnd, command) ? TRUE : FALSE; });
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  // Any nonzero value enables, so 2 counts the same as TRUE.
  return unwind_guard::Entry([&] { return w32::EnableWindow(hwnd, enable != FALSE) ? TRUE : FALSE; });
}

void SetWindowText(HWND hwnd, const char* text) {
  // Null text becomes an empty string in user::Wide, so it empties the window's text.
  unwind_guard::Entry([&] { w32::SetText(hwnd, user::Wide(text)); });
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  // Conversion comes before the copy, so size applies to UTF-8 bytes, not characters: an accented
  // e takes two.
  return w32::CopyText(user::Narrow(w32::WindowText(hwnd)), buffer, size);
}

void SetDlgItemText(HWND dialog, int id, const char* text) { SetWindowText(GetDlgItem(dialog, id), text); }

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  // A missing control takes the same copy path as one with empty text, so callers cannot tell the
  // two apart.
  if (!item) return w32::CopyText(std::string(), buffer, size);
  return GetWindowText(item, buffer, size);
}

// WM_KILLFOCUS and WM_SETFOCUS are handled before this returns, so their handlers may already have
// changed or destroyed windows.
HWND SetFocus(HWND hwnd) {
  return unwind_guard::Entry([&] { return static_cast<HWND>(w32::SetFocus(hwnd)); });
}

HWND GetFocus() { return static_cast<HWND>(w32::Focus()); }
HWND GetLastActivePopup(HWND hwnd) { return static_cast<HWND>(w32::LastActivePopup(hwnd)); }

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  int r[4];
  // On failure the caller's rect stays untouched, because r is copied only after the query
  // succeeds.
  if (!rect || !w32::WindowRect(hwnd, r)) return FALSE;
  *rect = RECT{r[0], r[1], r[2], r[3]};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  int r[4];
  if (!rect || !w32::ClientRect(hwnd, r)) return FALSE;
  *rect = RECT{r[0], r[1], r[2], r[3]};
  return TRUE;
}

// cx and cy are sizes while RECT holds edges: a window at {10, 20, 70, 33} has cx 60 and cy 13.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  return unwind_guard::Entry([&] { return w32::SetWindowPos(hwnd, after, x, y, cx, cy, flags) ? TRUE : FALSE; });
}

int GetSystemMetrics(int index) { return w32::SystemMetrics(index); }
