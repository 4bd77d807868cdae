// The drain after every written piece: keeps the window system alive during a pass and turns
// the user's clicks and keys on the dialog into the question whether to stop.
#include "extract/extract.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"

namespace {

// Bit 31 of a WM_CHAR's lParam: set when the key is being released.
constexpr uint32_t KEY_TRANSITION = 0x80000000;

bool IsUserInput(UINT message) {
  switch (message) {
    case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: case WM_KEYDOWN: case WM_CHAR:
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PollAbort() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_SETCURSOR || msg.message == WM_NCMOUSEMOVE ||
        msg.message == WM_MOUSEMOVE) {
      SetCursorShape(IDC_WAIT);
      continue;
    }
    if (!IsUserInput(msg.message)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      continue;
    }
    // A character left over from the key that started the pass arrives with the
    // transition bit clear and is no request to stop.
    if (msg.message == WM_CHAR && !(static_cast<uint32_t>(msg.lParam) & KEY_TRANSITION)) continue;
    if (sfx.mainDialog && (msg.hwnd == sfx.mainDialog || GetParent(msg.hwnd) == sfx.mainDialog)) {
      return MessageBox(sfx.mainDialog, MessageText(MSG_ASK_ABORT), title,
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
  }
  return false;
}
