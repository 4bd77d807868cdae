// Window classes and windows: creation, destruction, words, texts, visibility, geometry.
#include <algorithm>
#include <cstring>

#include "platform/wm/wm_internal.h"

using namespace wm;

namespace {

// Owns each window record from CreateWindow until DestroyWindow or WmReset. A Window pointer dies
// with its entry, so code that runs a procedure keeps the handle and looks the record up again.
constinit HandleTable<Window> windows;
constinit std::vector<HWND> topLevelOrder;  // see the invariants in wm_internal.h

// By atom, in the order they were registered.
constinit HandleTable<WindowClass> classes;
// Raised before use: the built-in classes take 0xC001 to 0xC004, so the first class of the program
// gets 0xC005. 0 stays free to mean failure.
ATOM lastAtom = 0xC000;

// Must only grow, as the handle index appends new entries at its end and stale handles must stay
// unknown. Starting above 0 keeps a null handle from ever naming a window.
uintptr_t nextHandle = 0x100;

// Lengths are compared first, so the loop can index both names. "Button" equals "BUTTON"; bytes
// other than ASCII letters must match exactly.
bool SameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// The class of that name (letters of either case), or null.
WindowClass* ClassNamed(const char* name) {
  // A scan in order of registration. AddClass refuses a second class of the same name, so at most
  // one record can match.
  return classes.FindIf(
      [&](const WindowClass& windowClass) { return SameName(windowClass.name, name); });
}

}  // namespace

Window* wm::FindWindowRecord(HWND hwnd) {
  Window* found = windows.Find(reinterpret_cast<uintptr_t>(hwnd));
  // A window marked as destroying still has its record for a few steps, but every lookup through
  // here already treats it as gone.
  return found && !found->destroying ? found : nullptr;
}

// The live list, open to change: a loop that may create or destroy windows must walk a copy, as
// DestroyWindow does.
std::vector<HWND>& wm::TopLevelOrder() { return topLevelOrder; }

const WindowClass* wm::FindClass(const char* name) {
  RegisterBuiltInClasses();
  return ClassNamed(name);
}

// Answers 0 for a missing name or procedure and for a name already taken in either case. The
// record is never removed here, not even by WmReset, because windows point to their class.
static ATOM AddClass(const WNDCLASS& description, WmKind kind) {
  if (!description.lpszClassName || !description.lpfnWndProc) return 0;
  if (ClassNamed(description.lpszClassName)) return 0;  // exists
  auto* windowClass = new WindowClass;
  windowClass->name = description.lpszClassName;
  windowClass->style = description.style;
  windowClass->proc = description.lpfnWndProc;
  // A negative count would become a huge size in CreateWindow, where it is converted to size_t.
  windowClass->wndExtra = std::max(0, description.cbWndExtra);
  windowClass->cursor = description.hCursor;
  windowClass->kind = kind;
  classes.Add(++lastAtom, windowClass);
  return lastAtom;
}

void wm::RegisterBuiltInClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  auto add = [](const char* name, WNDPROC proc, WmKind kind, int extra) {
    WNDCLASS description{};
    description.lpszClassName = name;
    description.lpfnWndProc = proc;
    description.cbWndExtra = extra;
    AddClass(description, kind);
  };
  add("BUTTON", ButtonWndProc, WmKind::PushButton, 0);
  add("EDIT", EditWndProc, WmKind::Edit, 0);
  add("STATIC", StaticWndProc, WmKind::Static, 0);
  add(DIALOG_CLASS, DialogWndProc, WmKind::Dialog, 0);
}

ATOM RegisterClass(const WNDCLASS* windowClass) {
  // The built-in names must be taken first; otherwise a program class called "button" could be
  // registered in place of the real one.
  RegisterBuiltInClasses();
  return windowClass ? AddClass(*windowClass, WmKind::Custom) : 0;
}

// The built-in classes are part of the window manager: they run inside the entry point
// that called them, so an unwind from the program's procedures beyond them is held for
// that entry point and never passes over their frames. The program's own classes are
// called through the boundary.
LRESULT wm::CallProc(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handle and procedure are read before the call because the procedure may destroy the window.
  // Callers that go on using the record look it up again, as CreateWindow and ShowWindow do.
  WNDPROC proc = window->windowClass->proc;
  HWND hwnd = window->hwnd;
  if (window->windowClass->kind != WmKind::Custom) return proc(hwnd, message, wParam, lParam);
  return CallThroughBoundary(proc, nullptr, hwnd, message, wParam, lParam);
}

LRESULT wm::CallThroughBoundary(WNDPROC windowProc, DLGPROC dialogProc, HWND hwnd, UINT message,
                            WPARAM wParam, LPARAM lParam) {
  // An unwind out of the procedure comes back as 0, which looks like an ordinary answer; only
  // unwind_guard::Pending() tells the two apart. The stated return type lets both kinds of
  // procedure share one lambda.
  return unwind_guard::Invoke([&]() -> LRESULT {
    if (windowProc) return windowProc(hwnd, message, wParam, lParam);
    return dialogProc(hwnd, message, wParam, lParam);
  });
}

// Does nothing without a front end or without its callback. DestroyWindow calls this after the
// record is gone, so the callback can receive a handle that WmDescribe answers false for.
void wm::NotifyDriver(HWND hwnd) {
  const WmDriver* driver = CurrentFrontEnd();
  if (driver && driver->windowChanged) driver->windowChanged(hwnd);
}

// Checks everything before allocating, so a refused call leaves no trace. The window is then
// linked into its parent's list or the top-level order, entered in the table, sent WM_CREATE and
// only at the end shown.
HWND CreateWindow(const char* className, const char* text, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, HINSTANCE, void* param) {
  unwind_guard::EntryScope entry;
  const WindowClass* windowClass = className ? FindClass(className) : nullptr;
  if (!windowClass) return nullptr;
  Window* parentWindow = parent ? FindWindowRecord(parent) : nullptr;
  if (parent && !parentWindow) return nullptr;
  if ((style & WS_CHILD) && !parentWindow) return nullptr;

  auto* window = new Window();  // zeroed in one go, then the members' own first values
  window->hwnd = reinterpret_cast<HWND>(nextHandle++);
  window->windowClass = windowClass;
  // ShowWindow returns early when the state does not change. With the bit already set, the call at
  // the end would send no WM_SHOWWINDOW and invalidate nothing.
  window->style = style & ~WS_VISIBLE;  // shown once it is made
  window->text = text ? text : "";
  window->rect = {x, y, x + width, y + height};
  window->extraSize = static_cast<size_t>(windowClass->wndExtra);
  window->extra.reset(new BYTE[window->extraSize]());
  if (style & WS_CHILD) {
    window->parent = parent;
    // For a child the menu argument carries the control's id, as in Win32.
    window->id = static_cast<int>(reinterpret_cast<uintptr_t>(menu));
    parentWindow->children.push_back(window->hwnd);
  } else {
    // An owner is always a top-level window: when a control is passed as parent, the window that
    // contains it becomes the owner.
    window->owner = parent ? TopLevelOf(parent) : nullptr;
    TopLevelOrder().push_back(window->hwnd);
  }
  HWND hwnd = window->hwnd;
  // Has to come before WM_CREATE, since the procedure receives only the handle and calls such as
  // SetWindowWord find the window through this table.
  windows.Add(reinterpret_cast<uintptr_t>(hwnd), window);

  // Creation fails on an answer of -1, or on an unwind, which Invoke turns into 0 and which
  // therefore needs its own test.
  if (CallProc(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1 ||
      unwind_guard::Pending()) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed its own window during WM_CREATE without answering -1.
  if ((window = FindWindowRecord(hwnd)) == nullptr) return nullptr;
  NotifyDriver(hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// Takes hwnd out of a list of windows (where it is once at most: handles are not reused).
static void RemoveFrom(std::vector<HWND>& list, HWND hwnd) {
  // Erasing keeps the order of the rest, which is the z order for top-level windows and the tab
  // order for children.
  for (auto at = list.begin(); at != list.end(); ++at)
    if (*at == hwnd) {
      list.erase(at);
      return;
    }
}

// Works recursively: owned popups, then WM_DESTROY to this window, then the children, and last the
// record itself. During WM_DESTROY the children still exist, so a procedure can still read its
// controls.
BOOL DestroyWindow(HWND hwnd) {
  unwind_guard::EntryScope entry;
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  // Owned popups go first, then the window itself, its children after it.
  for (HWND other : std::vector<HWND>(TopLevelOrder())) {
    // The walk is over a copy, so a handle in it may have been destroyed by an earlier round; the
    // lookup then gives null and it is skipped.
    Window* owned = FindWindowRecord(other);
    if (owned && owned->owner == hwnd) DestroyWindow(other);
  }
  LoseFocusInside(hwnd);
  CallProc(window, WM_DESTROY, 0, 0);
  // A copy again, because each child removes itself from window->children while it is destroyed.
  for (HWND child : std::vector<HWND>(window->children)) DestroyWindow(child);
  // Set only after the children are gone: they find their parent through FindWindowRecord to leave
  // its list, and that lookup fails from here on.
  window->destroying = true;
  ForgetWindowMessages(hwnd);
  if (Window* parent = FindWindowRecord(window->parent)) {
    RemoveFrom(parent->children, hwnd);
    MarkInvalid(parent);
  }
  // Finds nothing for a child window, which was never in this list.
  RemoveFrom(topLevelOrder, hwnd);
  // Frees the record; from here only hwnd may be used.
  windows.Remove(reinterpret_cast<uintptr_t>(hwnd));
  NotifyDriver(hwnd);
  return TRUE;
}

// Destroys from the front of the z order backwards, then clears what is left. Classes stay
// registered and nextHandle is not set back, so handles from before the reset remain invalid.
void WmReset() {
  while (!TopLevelOrder().empty()) {
    HWND last = TopLevelOrder().back();
    // Dropping an entry that cannot be destroyed makes sure the loop ends.
    if (!DestroyWindow(last)) TopLevelOrder().pop_back();
  }
  windows.Clear();
  focusWindow = nullptr;
  ForgetAllMessages();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  switch (message) {
    case WM_SETTEXT:
      window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      MarkInvalid(window);
      NotifyDriver(hwnd);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      // One byte is kept for the terminator: with wParam 10 and a text of 12 bytes, 9 are copied
      // and 9 is returned.
      size_t count = std::min(window->text.size(), static_cast<size_t>(wParam) - 1);
      char* buffer = reinterpret_cast<char*>(lParam);
      std::memcpy(buffer, window->text.data(), count);
      buffer[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());
    case WM_PAINT:
      // What BeginPaint and EndPaint with nothing drawn between them do, without the device
      // context: the status line is painted so for every file of a pass.
      window->invalid = false;
      window->drawing.clear();
      NotifyDriver(hwnd);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
      // counts as SC_CLOSE (0xF060). Going through WM_CLOSE lets the window's procedure decide
      // whether to close.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

// --- words and relations ----------------------------------------------------------------

// The two bytes of a window word (low byte first), or null when the window has no such word.
static BYTE* WindowWord(HWND hwnd, int offset) {
  Window* window = FindWindowRecord(hwnd);
  // Both bytes must lie inside the extra bytes: with 4 of them, offset 2 is the last valid one, as
  // 3 + 2 exceeds 4. The sign is tested before the conversion to size_t.
  if (!window || offset < 0 || static_cast<size_t>(offset) + 2 > window->extraSize) return nullptr;
  return &window->extra[offset];
}

WORD GetWindowWord(HWND hwnd, int offset) {
  const BYTE* word = WindowWord(hwnd, offset);
  // Bytes 0x34, 0x12 give 0x1234. A missing word also reads as 0, the same as one never set.
  return word ? static_cast<WORD>(word[0] | word[1] << 8) : 0;
}

WORD SetWindowWord(HWND hwnd, int offset, WORD value) {
  BYTE* word = WindowWord(hwnd, offset);
  if (!word) return 0;
  WORD old = static_cast<WORD>(word[0] | word[1] << 8);
  word[0] = static_cast<BYTE>(value & 0xFF);
  word[1] = static_cast<BYTE>(value >> 8);
  return old;
}

HWND GetParent(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return nullptr;
  // A child answers its parent, a popup its owner, and an unowned top-level window null.
  return window->parent ? window->parent : window->owner;
}

HWND wm::TopLevelOf(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  while (window && window->parent) window = FindWindowRecord(window->parent);
  return window ? window->hwnd : nullptr;
}

bool wm::IsAncestor(HWND ancestor, HWND hwnd) {
  for (Window* window = FindWindowRecord(hwnd); window; window = FindWindowRecord(window->parent))
    if (window->hwnd == ancestor) return true;
  return false;
}

HWND GetDlgItem(HWND dialog, int id) {
  // The control found last, tried first: a pass looks up its status line and meter for
  // every file. A control's parent and id never change, and a control made later with
  // the same id comes after it, so it is still the first one while it lives.
  static HWND lastFound = nullptr;
  if (Window* known = FindWindowRecord(lastFound); known && known->parent == dialog && known->id == id)
    return lastFound;
  Window* window = FindWindowRecord(dialog);
  if (!window) return nullptr;
  // Only direct children are searched, and the first in creation order wins when ids repeat.
  // Destroyed children leave this list at once, so each handle in it has a record.
  for (HWND child : window->children)
    if (FindWindowRecord(child)->id == id) return lastFound = child;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  return window ? window->id : 0;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

bool wm::EffectivelyVisible(const Window* window) {
  // Follows parents, not owners: a hidden owner does not hide its popup. A null window would count
  // as visible, so IsWindowVisible tests for it first.
  for (; window; window = FindWindowRecord(window->parent))
    if (!(window->style & WS_VISIBLE)) return false;
  return true;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  return window && EffectivelyVisible(window);
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  // Looks at the window's own flag only; a control in a disabled dialog still counts as enabled.
  return window && !(window->style & WS_DISABLED);
}

// Every command except SW_HIDE shows the window. The answer is the window's own earlier flag,
// whatever its parents' state.
BOOL ShowWindow(HWND hwnd, int command) {
  unwind_guard::EntryScope entry;
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  BOOL wasVisible = (window->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  // Sent while the style still holds the old state, unlike WM_ENABLE, which follows the change.
  CallProc(window, WM_SHOWWINDOW, show, 0);
  if (!(window = FindWindowRecord(hwnd))) return wasVisible;
  if (show) {
    window->style |= WS_VISIBLE;
    // Everything that comes into view needs painting.
    std::vector<HWND> pending{hwnd};
    while (!pending.empty()) {
      // Walks the whole subtree with a list instead of recursion, hidden descendants included.
      Window* next = FindWindowRecord(pending.back());
      pending.pop_back();
      MarkInvalid(next);
      for (HWND child : next->children) pending.push_back(child);
    }
  } else {
    window->style &= ~WS_VISIBLE;
    LoseFocusInside(hwnd);
    // The parent has to repaint the area that the hidden window covered.
    if (Window* parent = FindWindowRecord(window->parent)) MarkInvalid(parent);
  }
  NotifyDriver(hwnd);
  return wasVisible;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  unwind_guard::EntryScope entry;
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
  // Nothing to do when the state already fits: enable 1 with wasDisabled 0 compares true with true
  // and returns without a message.
  if (static_cast<bool>(enable) == !wasDisabled) return wasDisabled;
  if (enable) {
    window->style &= ~WS_DISABLED;
  } else {
    window->style |= WS_DISABLED;
    LoseFocusInside(hwnd);  // a disabled window cannot keep the keyboard
  }
  // Done before WM_ENABLE, whose procedure may destroy the window; afterwards only the handle is
  // used.
  MarkInvalid(window);
  CallProc(window, WM_ENABLE, enable ? 1 : 0, 0);
  NotifyDriver(hwnd);
  return wasDisabled;
}

// --- texts ---------------------------------------------------------------------------------

void SetWindowText(HWND hwnd, const char* text) {
  // Sent as a message, not stored directly, so that the window's class can react to its new text.
  SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // A procedure that ignores WM_GETTEXT then still leaves a valid empty string.
  buffer[0] = '\0';
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

void SetDlgItemText(HWND dialog, int id, const char* text) {
  if (HWND control = GetDlgItem(dialog, id)) SetWindowText(control, text);
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    // The caller gets an empty string even when the control does not exist.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return GetWindowText(control, buffer, size);
}

// --- geometry ----------------------------------------------------------------------------

static RECT ClientInset(const Window* window) {
  // Dialogs and captioned windows have a one-cell frame; controls draw inside themselves.
  if (!window->parent && (window->style & (WS_CAPTION | DS_MODALFRAME)))
    return {WM_FRAME_X, WM_FRAME_Y, WM_FRAME_X, WM_FRAME_Y};
  return {0, 0, 0, 0};
}

// Adds up the offsets recursively to the top-level window. With a framed dialog at (100, 50), a
// control at (10, 20) has its origin at (110 + WM_FRAME_X, 70 + WM_FRAME_Y).
POINT wm::ClientOrigin(const Window* window) {
  POINT origin{window->rect.left, window->rect.top};
  if (Window* parent = FindWindowRecord(window->parent)) {
    POINT base = ClientOrigin(parent);
    origin.x += base.x;
    origin.y += base.y;
  }
  RECT inset = ClientInset(window);
  return {origin.x + inset.left, origin.y + inset.top};
}

RECT wm::ScreenRect(const Window* window) {
  POINT base{0, 0};
  // Starts from the parent's client corner, so the parent's frame counts but the window's own does
  // not. A top-level window's rect is already in screen pixels.
  if (Window* parent = FindWindowRecord(window->parent)) base = ClientOrigin(parent);
  return {base.x + window->rect.left, base.y + window->rect.top, base.x + window->rect.right,
          base.y + window->rect.bottom};
}

RECT wm::ClientRect(const Window* window) {
  RECT inset = ClientInset(window);
  int width = window->rect.right - window->rect.left - inset.left - inset.right;
  int height = window->rect.bottom - window->rect.top - inset.top - inset.bottom;
  // A window smaller than its frame gets an empty client area, never a negative size.
  return {0, 0, std::max(0, width), std::max(0, height)};
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !rect) return FALSE;
  *rect = ScreenRect(window);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !rect) return FALSE;
  *rect = ClientRect(window);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  RECT& rect = window->rect;
  // Taken before left and top change, so that a move keeps the size: {10, 10, 60, 30} moved to
  // (100, 5) with SWP_NOSIZE becomes {100, 5, 150, 25}. The z order argument is ignored.
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (!(flags & SWP_NOSIZE)) width = std::max(0, cx), height = std::max(0, cy);
  if (!(flags & SWP_NOMOVE)) rect.left = x, rect.top = y;
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  MarkInvalid(window);
  // The parent repaints what the window uncovered at its old place.
  if (Window* parent = FindWindowRecord(window->parent)) MarkInvalid(parent);
  NotifyDriver(hwnd);
  return TRUE;
}

void wm::CentreOnScreen(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
  // On a screen 640 wide, a window of 200 goes to x = 220; one of 700 would give -30 and is put at
  // 0.
  SetWindowPos(hwnd, nullptr, std::max(0, x), std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

int GetSystemMetrics(int index) {
  // These sizes hold unless a front end reports its own; an index other than the two screen sizes
  // answers 0.
  int width = WM_DEFAULT_SCREEN_WIDTH, height = WM_DEFAULT_SCREEN_HEIGHT;
  const WmDriver* driver = CurrentFrontEnd();
  if (driver && driver->screenSize) driver->screenSize(&width, &height);
  if (index == SM_CXSCREEN) return width;
  if (index == SM_CYSCREEN) return height;
  return 0;
}
