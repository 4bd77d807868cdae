// Dialogs: creation from a template, the default dialog procedure and the modal loop.
//
// A modal dialog is created (its procedure gets WM_INITDIALOG; TRUE there gives the focus
// to the first WS_TABSTOP control), its owner is disabled, and the loop takes messages
// until EndDialog; then the owner is enabled again, the dialog destroyed and the focus
// given back to where it was. When nobody is there to wait for (the script has ended,
// the input is closed), the loop chooses the system Close; a dialog that stays open even
// then is ended as cancelled, so no loop can wait forever.
//
// The default look follows the focus: while an enabled push button has the focus it is
// drawn as the default (Enter presses it), and when the focus goes to any other control
// the dialog's default button (DM_GETDEFID) has the look again. DM_GETDEFID itself does not
// change with the focus.
#include <vector>

#include "platform/wm/wm_internal.h"

using namespace wm;

int wm::DialogUnitsToPixelsX(int units) {
  return DialogUnitsToPixels(units, WM_CHAR_WIDTH, DIALOG_UNITS_ACROSS);
}
int wm::DialogUnitsToPixelsY(int units) {
  return DialogUnitsToPixels(units, WM_CHAR_HEIGHT, DIALOG_UNITS_DOWN);
}

HWND wm::NextTabStop(HWND dialog, HWND from, bool backwards) {
  Window* window = FindWindowRecord(dialog);
  if (!window || window->children.empty()) return nullptr;
  const auto& children = window->children;
  int count = static_cast<int>(children.size());
  int start = backwards ? 0 : -1;
  for (int i = 0; i < count; ++i)
    if (children[i] == from) start = i;
  for (int step = 1; step <= count; ++step) {
    int index = ((start + (backwards ? -step : step)) % count + count) % count;
    Window* control = FindWindowRecord(children[index]);
    if (control && (control->style & WS_TABSTOP) && (control->style & WS_VISIBLE) &&
        !(control->style & WS_DISABLED))
      return control->hwnd;
  }
  return nullptr;
}

void wm::FocusControl(HWND control) {
  SetFocus(control);
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessage(control, EM_SETSEL, 0, static_cast<LPARAM>(0xFFFF0000));  // select all
}

static LRESULT DefaultButton(Window* dialog) {
  if (dialog->defId) return dialog->defId | static_cast<LRESULT>(DC_HASDEFID) << 16;
  for (HWND child : dialog->children) {
    Window* control = FindWindowRecord(child);
    if (control && control->windowClass->kind == WmKind::PushButton &&
        (control->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return control->id | static_cast<LRESULT>(DC_HASDEFID) << 16;
  }
  return 0;
}

bool wm::IsPushButton(const Window* window) {
  return window && window->windowClass->kind == WmKind::PushButton &&
         (window->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON;
}

void wm::ShowDefaultLook(HWND hwnd) {
  Window* dialog = FindWindowRecord(hwnd);
  Window* focus = FindWindowRecord(GetFocus());
  if (!dialog || !dialog->isDialog || !focus || focus->parent != hwnd) return;
  HWND look = nullptr;
  if (IsPushButton(focus) && !(focus->style & WS_DISABLED)) {
    look = focus->hwnd;
  } else {
    LRESULT def = SendMessage(hwnd, DM_GETDEFID, 0, 0);
    if ((def >> 16) == DC_HASDEFID) look = GetDlgItem(hwnd, static_cast<int>(def & 0xFFFF));
  }
  if (!(dialog = FindWindowRecord(hwnd))) return;
  for (HWND child : std::vector<HWND>(dialog->children)) {
    Window* button = FindWindowRecord(child);
    if (!IsPushButton(button)) continue;
    DWORD wanted = child == look ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if ((button->style & BS_TYPEMASK) != wanted) SendMessage(child, BM_SETSTYLE, wanted, TRUE);
  }
}

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* dialog = FindWindowRecord(hwnd);
  if (!dialog) return 0;
  switch (message) {
    case DM_GETDEFID:
      return DefaultButton(dialog);
    case DM_SETDEFID: {
      // The old default push button loses the default look, the new one gets it.
      LRESULT old = DefaultButton(dialog);
      HWND previous = (old >> 16) == DC_HASDEFID ? GetDlgItem(hwnd, old & 0xFFFF) : nullptr;
      HWND next = GetDlgItem(hwnd, static_cast<int>(wParam));
      auto restyle = [](HWND button, DWORD type) {
        if (IsPushButton(FindWindowRecord(button))) SendMessage(button, BM_SETSTYLE, type, TRUE);
      };
      if (previous && previous != next) restyle(previous, BS_PUSHBUTTON);
      if (next) restyle(next, BS_DEFPUSHBUTTON);
      if ((dialog = FindWindowRecord(hwnd))) dialog->defId = static_cast<int>(wParam);
      return TRUE;
    }
    case WM_CLOSE: {
      // Close means Cancel, unless a Cancel button is there and disabled.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        SendCommand(hwnd, IDCANCEL, cancel, 0);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// A dialog's procedure is the program's, called through the boundary; a message box's is
// the window manager's own and runs inside the entry point, like the built-in classes.
static BOOL CallDialogProc(const Window* dialog, DLGPROC proc, HWND hwnd, UINT message,
                           WPARAM wParam, LPARAM lParam) {
  if (dialog->isMessageBox) return proc(hwnd, message, wParam, lParam);
  return static_cast<BOOL>(CallThroughBoundary(nullptr, proc, hwnd, message, wParam, lParam));
}

LRESULT wm::DialogWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* dialog = FindWindowRecord(hwnd);
  if (dialog && dialog->dialogProc &&
      CallDialogProc(dialog, dialog->dialogProc, hwnd, message, wParam, lParam))
    return TRUE;
  return DefDlgProc(hwnd, message, wParam, lParam);
}

static HWND CreateDialogWindow(const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                               LPARAM param, bool isMessageBox, UINT boxStyle) {
  RegisterBuiltInClasses();
  Window* ownerWindow = FindWindowRecord(TopLevelOf(owner));
  bool framed = (dialog.style & (WS_CAPTION | DS_MODALFRAME)) != 0;
  int width = DialogUnitsToPixelsX(dialog.cx) + (framed ? 2 * WM_FRAME_X : 0);
  int height = DialogUnitsToPixelsY(dialog.cy) + (framed ? 2 * WM_FRAME_Y : 0);
  POINT base = ownerWindow ? ClientOrigin(ownerWindow) : POINT{0, 0};
  DWORD style = (dialog.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
  HWND hwnd = CreateWindow(DIALOG_CLASS, dialog.caption.c_str(), style,
                           base.x + DialogUnitsToPixelsX(dialog.x),
                           base.y + DialogUnitsToPixelsY(dialog.y), width, height,
                           ownerWindow ? ownerWindow->hwnd : nullptr, nullptr, nullptr, nullptr);
  Window* window = FindWindowRecord(hwnd);
  if (!window) return nullptr;
  window->isDialog = true;
  window->isMessageBox = isMessageBox;
  window->boxStyle = boxStyle;
  window->dialogParam = param;

  for (const ControlTemplate& control : dialog.controls) {
    HWND child = CreateWindow(control.className.c_str(), control.text.c_str(),
                              control.style | WS_CHILD, DialogUnitsToPixelsX(control.x),
                              DialogUnitsToPixelsY(control.y), DialogUnitsToPixelsX(control.cx),
                              DialogUnitsToPixelsY(control.cy), hwnd,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(control.id & 0xFFFF)),
                              nullptr, nullptr);
    if (!child) {  // a class nobody registered: the dialog cannot be made
      DestroyWindow(hwnd);
      return nullptr;
    }
  }

  if ((window = FindWindowRecord(hwnd)) == nullptr) return nullptr;
  // The template's default push button is the dialog's default from the start, so that
  // the default look can leave it for a focused button and come back to it.
  for (const ControlTemplate& control : dialog.controls)
    if ((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      Window* button = FindWindowRecord(GetDlgItem(hwnd, control.id & 0xFFFF));
      if (IsPushButton(button)) {
        window->defId = control.id & 0xFFFF;
        break;
      }
    }
  window->dialogProc = proc;
  HWND first = NextTabStop(hwnd, nullptr, false);
  BOOL focusFirst =
      proc ? CallDialogProc(window, proc, hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param)
           : TRUE;
  if (!FindWindowRecord(hwnd)) return nullptr;
  if (focusFirst && first && !unwind_guard::Pending()) FocusControl(first);
  return hwnd;
}

// Ends a loop whose dialog nobody will close: the system Close first, then cancelled.
static void NobodyThere(HWND dialog, int* refusals) {
  Window* window = FindWindowRecord(dialog);
  if (!window) return;
  if ((*refusals)++ == 0) {
    PostMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  int result = IDCANCEL;
  if (window->isMessageBox) {
    LRESULT def = DefaultButton(window);
    if ((def >> 16) == DC_HASDEFID) result = static_cast<int>(def & 0xFFFF);
  }
  EndDialog(dialog, result);
}

int wm::RunModalDialog(const DialogTemplate& dialog, HWND owner, DLGPROC proc, LPARAM param,
                   bool isMessageBox, UINT boxStyle) {
  HWND ownerTop = TopLevelOf(owner);
  HWND savedFocus = GetFocus();
  HWND hwnd = CreateDialogWindow(dialog, owner, proc, param, isMessageBox, boxStyle);
  if (!hwnd) return -1;
  bool disabledOwner = false;
  if (ownerTop && IsWindowEnabled(ownerTop)) {
    EnableWindow(ownerTop, FALSE);
    disabledOwner = true;
  }
  if (!unwind_guard::Pending()) ShowWindow(hwnd, SW_SHOW);

  int refusals = 0;
  int result = IDCANCEL;
  for (;;) {
    Window* window = FindWindowRecord(hwnd);
    if (!window) break;  // destroyed under the loop
    if (window->ended || unwind_guard::Pending()) {
      result = window->result;
      break;
    }
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessage(hwnd, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      continue;
    }
    HWND active = WmActiveWindow();
    if (WaitForUser(active ? active : hwnd)) {
      refusals = 0;
      continue;
    }
    NobodyThere(hwnd, &refusals);
  }

  if (disabledOwner) EnableWindow(ownerTop, TRUE);
  DestroyWindow(hwnd);
  if (savedFocus && IsWindow(savedFocus) && IsWindowEnabled(TopLevelOf(savedFocus)))
    SetFocus(savedFocus);
  return result;
}

int DialogBoxIndirect(HINSTANCE, HGLOBAL dialogTemplate, HWND owner, DLGPROC proc) {
  unwind_guard::EntryScope entry;
  DialogTemplate dialog;
  if (!ParseDialogBlock(dialogTemplate, &dialog)) return -1;
  return RunModalDialog(dialog, owner, proc, 0, false, 0);
}

BOOL EndDialog(HWND dialog, int result) {
  Window* window = FindWindowRecord(dialog);
  if (!window || !window->isDialog) return FALSE;
  window->ended = true;
  window->result = result;
  return TRUE;
}
