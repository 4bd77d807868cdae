// Keyboard navigation in dialogs: Tab, Enter, Escape and '&' accelerators.
//
// Enter presses the focused push button, or else the default button (DM_GETDEFID; IDOK
// when there is none); a disabled target ignores it. Escape is IDCANCEL. An accelerator
// is Alt+letter, or the plain letter while the focus is in a control that takes no
// characters (not an edit). The search starts after the focus and wraps; hidden and
// disabled controls are passed over. A push button's accelerator presses it, a check
// box's focuses and toggles it, a label's moves the focus to the next tab stop after it.
// On a push button the arrow keys move the focus to the next (Right, Down) or the previous
// (Left, Up) push button that is a tab stop, round the dialog, as between the buttons of a message box.

#include "platform/wm/wm_internal.h"

using namespace wm;

namespace {

void PressDefault(HWND dialog, HWND focus) {
  Window* focused = FindWindowRecord(focus);
  int id;
  if (IsPushButton(focused) && !(focused->style & WS_DISABLED)) {
    id = focused->id;
  } else {
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    id = (def >> 16) == DC_HASDEFID ? static_cast<int>(def & 0xFFFF) : IDOK;
  }
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return;
  SendCommand(dialog, id, button, BN_CLICKED);
}

bool Accelerator(HWND dialog, HWND focus, char typed) {
  Window* window = FindWindowRecord(dialog);
  char letter = AsciiUpper(typed);
  if (!window || !((letter >= 'A' && letter <= 'Z') || (letter >= '0' && letter <= '9')))
    return false;
  // Read in place: nothing changes the list before the one control found is acted on.
  const std::vector<HWND>& children = window->children;
  int count = static_cast<int>(children.size());
  int start = -1;
  for (int i = 0; i < count; ++i)
    if (children[i] == focus) start = i;
  for (int step = 1; step <= count; ++step) {
    HWND hwnd = children[(start + step) % count];
    Window* control = FindWindowRecord(hwnd);
    if (!control || !EffectivelyVisible(control) || (control->style & WS_DISABLED)) continue;
    WmKind kind = control->windowClass->kind;
    if (kind == WmKind::Edit || kind == WmKind::Custom || kind == WmKind::Dialog) continue;
    if (kind == WmKind::Static && (control->style & SS_NOPREFIX)) continue;
    char mnemonic = 0;
    StripPrefix(control->text, nullptr, nullptr, &mnemonic);
    if (!mnemonic || AsciiUpper(mnemonic) != letter) continue;
    if (kind == WmKind::Static) {
      if (HWND next = NextTabStop(dialog, hwnd, false)) FocusControl(next);
    } else if (IsPushButton(control)) {
      SendCommand(dialog, control->id, hwnd, BN_CLICKED);
    } else {
      FocusControl(hwnd);
      ClickButton(hwnd);
    }
    return true;
  }
  return false;
}

// The next push button among the tab stops after focus (before it, backwards), round the
// dialog; focus itself when there is no other.
void NextButton(HWND dialog, HWND focus, bool backwards) {
  HWND next = focus;
  do next = NextTabStop(dialog, next, backwards);
  while (next && next != focus && !IsPushButton(FindWindowRecord(next)));
  if (next) FocusControl(next);
}

}  // namespace

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  unwind_guard::EntryScope entry;
  if (!msg || !FindWindowRecord(dialog) || !IsAncestor(dialog, msg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  if (focus && !IsAncestor(dialog, focus)) focus = nullptr;
  LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, msg->wParam, 0) : 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;

  switch (msg->message) {
    case WM_KEYDOWN:
      if (msg->wParam == VK_TAB && !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
        if (HWND next = NextTabStop(dialog, focus, shift)) FocusControl(next);
        return TRUE;
      }
      if (msg->wParam == VK_RETURN && !(code & DLGC_WANTALLKEYS)) {
        PressDefault(dialog, focus);
        return TRUE;
      }
      if (msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN && !(code & DLGC_WANTARROWS) &&
          IsPushButton(FindWindowRecord(focus))) {
        NextButton(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        return TRUE;
      }
      if (msg->wParam == VK_ESCAPE && !(code & DLGC_WANTALLKEYS)) {
        SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL), BN_CLICKED);
        return TRUE;
      }
      break;
    case WM_CHAR:
      if (!(code & DLGC_WANTCHARS) &&
          Accelerator(dialog, focus, static_cast<char>(msg->wParam)))
        return TRUE;
      break;
    case WM_SYSCHAR:
      Accelerator(dialog, focus, static_cast<char>(msg->wParam));
      return TRUE;  // an Alt key without a control to go to is swallowed
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}
