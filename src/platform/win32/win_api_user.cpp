// The bridge's window, dialog and message calls, on the Windows API (Unicode windows).
#include <windows.h>

#include "platform/win32/win_api.h"

namespace w32 {

namespace {

// Joins the program's windows and dialogs to the system's. Messages from the system enter through
// WindowThunk or DialogThunk and go to the handler set for that kind; calls from the program go
// the other way, with handles cast through H. A message taken by Peek is rebuilt as the system's
// MSG for HandleDialogMessage, Translate and Dispatch. Shared state is the two handlers and the
// single paint open between BeginPaint and EndPaint.
Handler windowHandler = nullptr;
Handler dialogHandler = nullptr;

LRESULT CALLBACK WindowThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Default handling lets a window be created with no handler set; an answer of 0 to WM_NCCREATE
  // would stop its creation.
  if (!windowHandler) return DefWindowProcW(hwnd, message, wParam, lParam);
  return windowHandler(hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK DialogThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // FALSE tells the dialog manager the message was not handled, so it does its default work.
  return dialogHandler ? dialogHandler(hwnd, message, wParam, lParam) : FALSE;
}

HWND H(void* hwnd) { return static_cast<HWND>(hwnd); }

void ToMsg(const MSG& in, Msg& out) {
  out = Msg{in.hwnd, in.message, in.wParam, in.lParam, in.time, in.pt.x, in.pt.y};
}
MSG FromMsg(const Msg& in) {
  MSG out{};
  out.hwnd = H(in.hwnd);
  out.message = in.message;
  out.wParam = in.wParam;
  out.lParam = in.lParam;
  out.time = in.time;
  out.pt.x = in.x;
  out.pt.y = in.y;
  return out;
}

PAINTSTRUCT paint;  // the paint under way: one at a time, as the program paints
// The window whose paint is open, or null when there is none.
HWND painting = nullptr;

}  // namespace

// Must be set before a window is made if the handler is to see its creation messages, which arrive
// before MakeWindow returns.
void SetWindowHandler(Handler handler) { windowHandler = handler; }
void SetDialogHandler(Handler handler) { dialogHandler = handler; }

bool RegisterWindowClass(const std::wstring& name, unsigned style, int classExtra, int windowExtra,
                         void* cursor, bool background) {
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = WindowThunk;
  wc.cbClsExtra = classExtra;
  wc.cbWndExtra = windowExtra;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = static_cast<HCURSOR>(cursor);
  // The system takes a colour index plus 1 in place of a brush, so that index 0 differs from null.
  // With null, erasing is left to the window procedure.
  wc.hbrBackground = background ? reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1) : nullptr;
  wc.lpszClassName = name.c_str();
  return RegisterClassW(&wc) != 0;
}

void* MakeWindow(const std::wstring& className, const std::wstring& text, uint32_t style, int x, int y,
                   int width, int height, void* parent, void* menu) {
  // For a child window the menu argument carries the control id instead of a menu.
  return CreateWindowExW(0, className.c_str(), text.c_str(), style, x, y, width, height, H(parent),
                         static_cast<HMENU>(menu), GetModuleHandleW(nullptr), nullptr);
}

bool DestroyWindow(void* hwnd) { return ::DestroyWindow(H(hwnd)) != 0; }

intptr_t DefaultWindowProc(void* hwnd, unsigned message, uintptr_t wParam, intptr_t lParam) {
  return DefWindowProcW(H(hwnd), message, wParam, lParam);
}

intptr_t RunDialog(const void* dialogTemplate, void* owner, intptr_t param) {
  // Returns only once the dialog has closed, with the result given to EndDialog; until then its
  // messages run through DialogThunk.
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), static_cast<LPCDLGTEMPLATEW>(dialogTemplate),
                                 H(owner), DialogThunk, param);
}

bool EndDialog(void* dialog, intptr_t result) { return ::EndDialog(H(dialog), result) != 0; }

int ShowMessageBox(void* owner, const std::wstring& text, const std::wstring& caption, unsigned style) {
  return MessageBoxW(H(owner), text.c_str(), caption.c_str(), style);
}

intptr_t Send(void* hwnd, unsigned message, uintptr_t wParam, intptr_t lParam) {
  // Returns after the procedure has handled the message, so lParam may point to the caller's
  // locals. Post only queues it, and such a pointer could outlive its target.
  return SendMessageW(H(hwnd), message, wParam, lParam);
}

bool Post(void* hwnd, unsigned message, uintptr_t wParam, intptr_t lParam) {
  return PostMessageW(H(hwnd), message, wParam, lParam) != 0;
}

bool Peek(Msg& msg, void* hwnd, unsigned first, unsigned last, unsigned remove) {
  MSG raw;
  // Does not wait for a message; with none in range msg stays as it was.
  if (!PeekMessageW(&raw, H(hwnd), first, last, remove)) return false;
  ToMsg(raw, msg);
  return true;
}

bool QueueHasMessages() { return HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0; }

bool Translate(const Msg& msg) {
  MSG raw = FromMsg(msg);
  // Key messages put their WM_CHAR in the queue here, so this comes before Dispatch.
  return ::TranslateMessage(&raw) != 0;
}

intptr_t Dispatch(const Msg& msg) {
  MSG raw = FromMsg(msg);
  return DispatchMessageW(&raw);
}

bool HandleDialogMessage(void* dialog, Msg& msg) {
  MSG raw = FromMsg(msg);
  // True means the message has been dealt with and must not go to Translate or Dispatch too.
  return IsDialogMessageW(H(dialog), &raw) != 0;
}

std::wstring ClassName(void* hwnd) {
  // A class name of 64 characters or more comes back cut to 63.
  wchar_t name[64];
  int n = GetClassNameW(H(hwnd), name, 64);
  return std::wstring(name, n > 0 ? static_cast<size_t>(n) : 0);
}

void* DialogItem(void* dialog, int id) { return GetDlgItem(H(dialog), id); }
void* Parent(void* hwnd) { return GetParent(H(hwnd)); }
int ControlId(void* hwnd) { return GetDlgCtrlID(H(hwnd)); }
bool IsWindow(void* hwnd) { return ::IsWindow(H(hwnd)) != 0; }
bool IsWindowVisible(void* hwnd) { return ::IsWindowVisible(H(hwnd)) != 0; }
bool IsWindowEnabled(void* hwnd) { return ::IsWindowEnabled(H(hwnd)) != 0; }
// The answer is the state before the call, not success: true if the window was visible.
// EnableWindow likewise gives true if it was disabled.
bool ShowWindow(void* hwnd, int command) { return ::ShowWindow(H(hwnd), command) != 0; }
bool EnableWindow(void* hwnd, bool enable) { return ::EnableWindow(H(hwnd), enable) != 0; }
void SetText(void* hwnd, const std::wstring& text) { SetWindowTextW(H(hwnd), text.c_str()); }

std::wstring WindowText(void* hwnd) {
  int length = GetWindowTextLengthW(H(hwnd));
  // One cell more for the NUL: "OK" takes 3 cells and is cut back to 2. The reported length may be
  // too large, so the count really copied decides.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int n = GetWindowTextW(H(hwnd), text.data(), length + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void* SetFocus(void* hwnd) { return ::SetFocus(H(hwnd)); }
void* Focus() { return GetFocus(); }
void* LastActivePopup(void* hwnd) { return GetLastActivePopup(H(hwnd)); }

bool WindowRect(void* hwnd, int rect[4]) {
  RECT r;
  if (!GetWindowRect(H(hwnd), &r)) return false;
  // These are screen coordinates; ClientRect gives left and top as 0, so its right and bottom are
  // the width and height.
  rect[0] = r.left, rect[1] = r.top, rect[2] = r.right, rect[3] = r.bottom;
  return true;
}

bool ClientRect(void* hwnd, int rect[4]) {
  RECT r;
  if (!GetClientRect(H(hwnd), &r)) return false;
  rect[0] = r.left, rect[1] = r.top, rect[2] = r.right, rect[3] = r.bottom;
  return true;
}

bool SetWindowPos(void* hwnd, void* after, int x, int y, int cx, int cy, unsigned flags) {
  return ::SetWindowPos(H(hwnd), H(after), x, y, cx, cy, flags) != 0;
}

int SystemMetrics(int index) { return GetSystemMetrics(index); }
// A non-negative offset counts bytes into the space reserved by windowExtra when the class was
// registered.
uint16_t WindowWord(void* hwnd, int offset) { return GetWindowWord(H(hwnd), offset); }
uint16_t SetWindowWord(void* hwnd, int offset, uint16_t value) { return ::SetWindowWord(H(hwnd), offset, value); }

bool InvalidateRect(void* hwnd, const int* rect, bool erase) {
  RECT r;
  if (rect) r = RECT{rect[0], rect[1], rect[2], rect[3]};
  // A null rectangle marks the whole client area for painting.
  return ::InvalidateRect(H(hwnd), rect ? &r : nullptr, erase) != 0;
}

void UpdateWindow(void* hwnd) { ::UpdateWindow(H(hwnd)); }

void* BeginPaint(void* hwnd, int rect[4], bool& erase) {
  // EndPaint needs this same record, so a second paint must not begin before the first has ended.
  HDC hdc = ::BeginPaint(H(hwnd), &paint);
  painting = H(hwnd);
  rect[0] = paint.rcPaint.left, rect[1] = paint.rcPaint.top;
  rect[2] = paint.rcPaint.right, rect[3] = paint.rcPaint.bottom;
  erase = paint.fErase;
  return hdc;
}

void EndPaint(void* hwnd) {
  // Nothing is ended when the open paint belongs to another window.
  if (painting != H(hwnd)) return;
  ::EndPaint(H(hwnd), &paint);
  painting = nullptr;
}

unsigned SetTimer(void* hwnd, unsigned id, unsigned milliseconds) {
  // With no timer procedure, ticks arrive as WM_TIMER; using the same id again for a window
  // replaces its timer.
  return static_cast<unsigned>(::SetTimer(H(hwnd), id, milliseconds, nullptr));
}
bool KillTimer(void* hwnd, unsigned id) { return ::KillTimer(H(hwnd), id) != 0; }
void* LoadSystemCursor(uintptr_t id) { return LoadCursorW(nullptr, MAKEINTRESOURCEW(id)); }
void* SetCursor(void* cursor) { return ::SetCursor(static_cast<HCURSOR>(cursor)); }
// The result is negative while the key is down; its lowest bit is the toggle state, as for Caps
// Lock.
short KeyState(int virtualKey) { return GetKeyState(virtualKey); }

}  // namespace w32
