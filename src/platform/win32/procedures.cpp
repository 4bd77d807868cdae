// Our window classes and dialogs under the system's window manager: the procedures behind
// the bridge's thunks, each call guarded so that an unwind never crosses the system's
// frames (the guard holds it and the entry point the program called raises it again).
#include <cwctype>
#include <utility>
#include <vector>

#include "platform/common/dialog_template.h"
#include "platform/common/unwind_guard.h"
#include "platform/seam.h"
#include "platform/win32/dialog_conversion.h"
#include "platform/win32/user_internal.h"

namespace {

constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;

// Keys with their procedures, searched in order: the stub has one class of its own, a
// window or two of it and a dialog or two running at a time, for which a list is the
// smallest code (a tree or a hash table brings in about 5 KB of the C++ library).
template <class Key, class Proc>
class ProcedureList {
 public:
  Proc* Find(const Key& key) {
    size_t at = IndexOf(key);
    return at < rows_.size() ? &rows_[at].second : nullptr;
  }
  void Set(const Key& key, Proc proc) {
    if (Proc* found = Find(key))
      *found = proc;
    else
      rows_.emplace_back(key, proc);
  }
  void Erase(const Key& key) {
    size_t at = IndexOf(key);
    if (at == rows_.size()) return;
    rows_[at] = std::move(rows_.back());
    rows_.pop_back();
  }
  size_t size() const { return rows_.size(); }

 private:
  size_t IndexOf(const Key& key) const {
    size_t at = 0;
    while (at < rows_.size() && !(rows_[at].first == key)) ++at;
    return at;
  }
  std::vector<std::pair<Key, Proc>> rows_;
};

ProcedureList<std::wstring, WNDPROC> classes;  // our classes, by lower-case name
ProcedureList<HWND, WNDPROC> windows;          // their windows
ProcedureList<HWND, DLGPROC> dialogs;          // the dialogs running, with their procedures
DLGPROC startingDialog = nullptr;              // the procedure of the dialog being made

std::wstring Lower(std::wstring name) {
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

intptr_t WindowEntry(void* raw, unsigned message, uintptr_t wParam, intptr_t lParam) {
  HWND hwnd = static_cast<HWND>(raw);
  WNDPROC* found = windows.Find(hwnd);
  if (!found) {
    WNDPROC* cls = classes.Find(Lower(w32::ClassName(raw)));
    if (message != WM_NCCREATE || !cls) return w32::DefaultWindowProc(raw, message, wParam, lParam);
    windows.Set(hwnd, *cls);
    found = windows.Find(hwnd);
  }
  WNDPROC proc = *found;
  if (message == WM_NCDESTROY) windows.Erase(hwnd);
  user::Message m = user::FromSystem(message, wParam, lParam);
  return unwind_guard::Invoke([&] { return proc(hwnd, m.message, m.wParam, m.lParam); });
}

intptr_t DialogEntry(void* raw, unsigned message, uintptr_t wParam, intptr_t lParam) {
  HWND hwnd = static_cast<HWND>(raw);
  if (message == WM_INITDIALOG && startingDialog) {
    dialogs.Set(hwnd, startingDialog);
    startingDialog = nullptr;
    lParam = 0;  // DialogBoxIndirect hands its dialog no parameter
  }
  DLGPROC* found = dialogs.Find(hwnd);
  if (!found) return FALSE;
  DLGPROC proc = *found;
  if (message == WM_NCDESTROY) dialogs.Erase(hwnd);
  user::Message m = user::FromSystem(message, wParam, lParam);
  BOOL result = unwind_guard::Invoke([&] { return proc(hwnd, m.message, m.wParam, m.lParam); });
  // An unwind held for this dialog's loop ends the loop; DialogBoxIndirect raises it again.
  if (unwind_guard::Pending() && message != WM_NCDESTROY) w32::EndDialog(hwnd, -1);
  return result;
}

}  // namespace

namespace user {

void InstallHandlers() {
  w32::SetWindowHandler(WindowEntry);
  w32::SetDialogHandler(DialogEntry);
}

WNDPROC ProcedureOf(HWND hwnd) {
  WNDPROC* found = windows.Find(hwnd);
  return found ? *found : nullptr;
}

}  // namespace user

ATOM RegisterClass(const WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
  user::InstallHandlers();
  std::wstring name = user::Wide(windowClass->lpszClassName);
  if (!w32::RegisterWindowClass(name, windowClass->style, windowClass->cbClsExtra, windowClass->cbWndExtra,
                                windowClass->hCursor, windowClass->hbrBackground != nullptr))
    return 0;
  classes.Set(Lower(name), windowClass->lpfnWndProc);
  return static_cast<ATOM>(classes.size());
}

HWND CreateWindow(const char* className, const char* text, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE, void*) {
  user::InstallHandlers();
  return unwind_guard::Entry([&] {
    return static_cast<HWND>(w32::MakeWindow(user::Wide(className), user::Wide(text ? text : ""), style, x, y,
                                               width, height, parent, menu));
  });
}

BOOL DestroyWindow(HWND hwnd) {
  return unwind_guard::Entry([&] { return w32::DestroyWindow(hwnd) ? TRUE : FALSE; });
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  user::Message m = user::ToSystem(hwnd, message, wParam, lParam);
  return w32::DefaultWindowProc(hwnd, m.message, m.wParam, m.lParam);
}

// The converted template lives inside the entry point's body: the raising of a held
// unwind at its end jumps over this frame, which therefore holds nothing to release.
int DialogBoxIndirect(HINSTANCE, HGLOBAL dialogTemplate, HWND owner, DLGPROC proc) {
  user::InstallHandlers();
  return unwind_guard::Entry([&] {
    DialogTemplate parsed;
    if (!ParseDialogBlock(dialogTemplate, &parsed)) return -1;
    std::vector<uint8_t> converted = ConvertDialogTemplate(parsed);
    startingDialog = proc;
    auto result = static_cast<int>(w32::RunDialog(converted.data(), owner, 0));
    startingDialog = nullptr;
    return result;
  });
}

BOOL EndDialog(HWND dialog, int result) { return w32::EndDialog(dialog, result) ? TRUE : FALSE; }

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  w32::Msg raw{msg->hwnd, msg->message, msg->wParam, msg->lParam, msg->time, msg->pt.x, msg->pt.y};
  return unwind_guard::Entry([&] { return w32::HandleDialogMessage(dialog, raw) ? TRUE : FALSE; });
}

// Our dialog procedures answer FALSE for what they leave to the dialog manager, which
// then does its own part; an explicit call has nothing more to add.
LRESULT DefDlgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  if (PlatformSeam* seam = CurrentSeam()) {
    MessageBoxCall call{owner, text ? text : "", caption ? caption : "", style};
    seam->messageBoxes.push_back(call);
    if (seam->answerMessageBox) return seam->answerMessageBox(call);
  }
  user::InstallHandlers();
  return unwind_guard::Entry([&] {
    return w32::ShowMessageBox(owner, user::Wide(text ? text : ""), user::Wide(caption ? caption : ""),
                               style & ~MB_NOTE_LAST_LINE);
  });
}
