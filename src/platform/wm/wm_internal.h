// The window manager's own state: classes, windows, the queue, timers, focus and painting.
//
// Invariants. A window lives in the table from CreateWindow until DestroyWindow; handles
// are never reused, so a stale handle is simply no window. A child's rect is relative to
// its parent's client area, a top-level window's rect is in screen pixels. Top-level
// windows are kept in z order (the last is in front); children in creation order, which
// is also the tab order of a dialog.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/seam.h"
#include "platform/wm/driver.h"
#include "platform/common/dialog_template.h"
#include "platform/common/dialog_units.h"
#include "platform/common/unwind_guard.h"

// Everything below is the window manager's own: its records and the calls among its files.
namespace wm {

// Names and mnemonics match letters of either case. The program runs in the C locale: its
// letters are the ASCII ones.
inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Records by handle (windows, device contexts, fonts): a vector sorted by handle, looked up
// by binary search. Handles are handed out in increasing order, so a new one goes at the
// end. One index serves every kind of record (handle_table.cpp): it holds pointers, and
// HandleTable<T> owns the records.
class HandleIndex {
 public:
  void* Find(uintptr_t handle) const;
  void Add(uintptr_t handle, void* record);  // handle is larger than every one before it
  void* Take(uintptr_t handle);              // removes the entry: its record, or null
  void Clear(void (*destroy)(void* record));  // destroys every record, empties the index
  std::vector<std::pair<uintptr_t, void*>> entries;
  // Where Find found the last record, tried first: a pass asks for its dialog and the same
  // few controls again and again. Only a hint: an entry moved since holds another handle.
  mutable size_t last = 0;
};

template <typename T>
class HandleTable {
 public:
  HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;
  ~HandleTable() { Clear(); }
  T* Find(uintptr_t handle) const { return static_cast<T*>(index_.Find(handle)); }
  // Takes record over; a record holds its place until it is removed.
  void Add(uintptr_t handle, T* record) { index_.Add(handle, record); }
  bool Remove(uintptr_t handle) {
    void* record = index_.Take(handle);
    if (record) Destroy(record);
    return record != nullptr;
  }
  void Clear() { index_.Clear(Destroy); }
  template <typename Visit>
  void ForEach(Visit visit) {
    for (auto& entry : index_.entries) visit(*static_cast<T*>(entry.second));
  }
  // The first record (in the order of the handles) that match is true for, or null.
  template <typename Match>
  T* FindIf(Match match) const {
    for (auto& entry : index_.entries)
      if (match(*static_cast<const T*>(entry.second))) return static_cast<T*>(entry.second);
    return nullptr;
  }

 private:
  static void Destroy(void* record) { delete static_cast<T*>(record); }
  HandleIndex index_;
};

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  HCURSOR cursor = nullptr;
  WmKind kind = WmKind::Custom;  // the built-in classes say what they are
};

struct Window {
  HWND hwnd = nullptr;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  const WindowClass* windowClass = nullptr;
  DWORD style = 0;
  int id = 0;
  std::string text;
  RECT rect{};  // see the invariants above
  std::unique_ptr<BYTE[]> extra;  // the class's extra bytes (window words), zeroed
  size_t extraSize = 0;
  std::vector<HWND> children;
  bool invalid = false;
  bool destroying = false;

  // Dialogs.
  DLGPROC dialogProc = nullptr;
  LPARAM dialogParam = 0;
  bool isDialog = false;
  bool isMessageBox = false;
  UINT boxStyle = 0;
  RECT icon{};           // a message box: its icon's place in the client area; empty for none
  int defId = 0;         // set by DM_SETDEFID; 0 = the BS_DEFPUSHBUTTON control
  bool ended = false;    // EndDialog was called
  int result = 0;
  HWND savedFocus = nullptr;  // the focus to restore when the dialog is active again

  // Controls.
  bool checked = false;
  bool pressed = false;
  bool tracking = false;  // button, edit: the left button went down on it and is held
  int limit = 30000;  // edit: most bytes
  // Edit: byte offsets into text, always at the start of a character (or at its end).
  int caret = 0, selStart = 0, selEnd = 0, scroll = 0;
  // Edit: the first bytes of a UTF-8 character that is being typed (of its four at most).
  char typing[4] = {};
  size_t typingLength = 0;
  // Edit: when the last press was that was not a double click's second, and the place in
  // the text (a byte offset) it went to.
  DWORD clickTime = 0;
  int clickPlace = -1;

  std::vector<TextOutCall> drawing;  // the text outputs of the last paint
};

// --- windows (window.cpp) --------------------------------------------------------------
Window* FindWindowRecord(HWND hwnd);

// Marks a window as needing paint. Every invalidation goes through here, so that the
// queue can tell without a walk of the tree that nothing has been invalidated since it
// last found every window painted.
void MarkInvalid(Window* window);
// Whether a paint can be seen: by a front end that is told of changes (it shows them), or
// by a test's seam, which records what is drawn. A front end without a screen (batch) sees
// none: its windows are not painted, neither from the queue nor by UpdateWindow, and stay
// invalid until a front end that shows them starts.
bool PaintSeen();
const WindowClass* FindClass(const char* name);
std::vector<HWND>& TopLevelOrder();
// Places a top-level window in the middle of the screen (at its top or left edge when it
// is larger).
void CentreOnScreen(HWND hwnd);
RECT ScreenRect(const Window* window);        // the whole window in screen pixels
POINT ClientOrigin(const Window* window);     // its client area's corner in screen pixels
RECT ClientRect(const Window* window);        // (0, 0, width, height)
bool EffectivelyVisible(const Window* window);
HWND TopLevelOf(HWND hwnd);
bool IsAncestor(HWND ancestor, HWND hwnd);  // hwnd is ancestor or inside it
void NotifyDriver(HWND hwnd);
// A procedure call under the unwind guard.
LRESULT CallProc(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
// The program's window procedure or, when that is null, its dialog procedure, called at the
// boundary of the unwind guard (one instantiation of the boundary for both kinds).
LRESULT CallThroughBoundary(WNDPROC windowProc, DLGPROC dialogProc, HWND hwnd, UINT message,
                            WPARAM wParam, LPARAM lParam);

// --- the built-in classes --------------------------------------------------------------
void RegisterBuiltInClasses();
LRESULT ButtonWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
constexpr const char* DIALOG_CLASS = "#32770";
constexpr int MESSAGE_BOX_TEXT_ID = 0xFFFF;

// A click of a button: a check box toggles; the parent hears BN_CLICKED.
void ClickButton(HWND button);
// Sends a dialog WM_COMMAND with id, and lParam = control's handle | code << 16.
LRESULT SendCommand(HWND dialog, int id, HWND control, WORD code);
// Sends the parent of a control WM_COMMAND for it (its id, the handle and code).
void NotifyParent(HWND control, WORD code);
// Resolves '&' prefixes: the shown text, the index in it of the underlined character and
// that character (each left out when its pointer is null).
void StripPrefix(const std::string& text, std::string* shown, int* underline, char* mnemonic);

// The index of the character that starts at byte offset, in the starts of a text's
// characters (Utf8CharacterStarts); the count for the end.
int CharacterIndex(const std::vector<size_t>& starts, int offset);

// --- focus and keyboard state (focus.cpp) -----------------------------------------------
extern HWND focusWindow;
void LoseFocusInside(HWND hwnd);  // the focus leaves hwnd and its descendants

// --- device contexts (gdi.cpp) ---------------------------------------------------------
// A window's device context for a paint, and its release when the paint ends.
HDC WindowDeviceContext(HWND hwnd);
void ReleaseDeviceContext(HDC hdc);

// --- the queue (message_queue.cpp) -----------------------------------------------------
DWORD WmNow();
// Removes every queued message for hwnd and its timers (the window is going away).
void ForgetWindowMessages(HWND hwnd);
void ForgetAllMessages();
// The next peek that finds nothing queued asks the front end for input, however soon (a
// front end started or stopped).
void LookForInputAtOnce();
// The time until the next timer is due, or WM_WAIT_FOREVER.
DWORD TimeToNextTimer();
// The program waits for the user: the test script's idle hook, else the front end, else
// nobody. False when there is nobody (any more) to wait for.
bool WaitForUser(HWND active);

// --- dialogs (dialog.cpp) -----------------------------------------------------------
// Runs a dialog modally: create, disable the owner, loop until EndDialog, tear down.
int RunModalDialog(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param,
                   bool isMessageBox, UINT boxStyle);
// One number of a template (x, y, a width or a height) in pixels, at the base units
// WM_CHAR_WIDTH x WM_CHAR_HEIGHT (dialog_units.h).
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
HWND NextTabStop(HWND dialog, HWND from, bool backwards);
void FocusControl(HWND control);  // focus given by the dialog manager (edits: select all)
bool IsPushButton(const Window* window);  // BS_PUSHBUTTON or BS_DEFPUSHBUTTON
// The focus has moved to a control of this dialog: the default look follows it.
void ShowDefaultLook(HWND dialog);

// --- message boxes (message_box.cpp) ----------------------------------------------------
// Lays a message box out again for the screen's size and centres it on the screen.
void FitMessageBox(HWND box);

}  // namespace wm
