// The password dialog: AskPassword runs it over the main dialog before a pass, and
// PasswordDlgProc keeps what was typed as the password for every encrypted entry.
//
// The password is held in a global block of exactly its length and a NUL. It is never
// shown or written anywhere else: the dialog's own copy is wiped once it has been taken,
// and a block that is replaced or released is wiped before it is freed.
#include <cstring>

#include "inflate/inflate.h"
#include "spine/fatal.h"
#include "spine/message_data.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr uint32_t TEMPLATE_BLOCK_SIZE = 1024;
constexpr int FIELD_SIZE = 256;
constexpr int FIELD_LIMIT = 255;  // 254 characters and the NUL

// Clears bytes so that the compiler cannot drop the stores as dead.
void Wipe(char* bytes, size_t count) {
  volatile char* at = bytes;
  while (count--) *at++ = 0;
}

BOOL AcceptPassword(HWND hwnd) {
  char text[FIELD_SIZE];
  if (GetDlgItemText(hwnd, IDC_PASSWORD, text, FIELD_LIMIT) == 0) return FALSE;
  ReleasePassword();
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, static_cast<DWORD>(lstrlen(text) + 1));
  sfx.password = static_cast<char*>(GlobalLock(block));
  if (!sfx.password) {
    // The dialog stays open: OK may be tried again.
    if (block) GlobalFree(block);
    Wipe(text, sizeof text);
    return FALSE;
  }
  lstrcpy(sfx.password, text);
  Wipe(text, sizeof text);
  EndDialog(hwnd, 1);
  return FALSE;
}

}  // namespace

void ReleasePassword() {
  if (!sfx.password) return;
  Wipe(sfx.password, std::strlen(sfx.password));
  HGLOBAL block = GlobalHandle(sfx.password);
  GlobalUnlock(block);
  GlobalFree(block);
  sfx.password = nullptr;
}

uint16_t AskPassword(HWND owner) {
  if (!sfx.askPassword) return 1;
  HoldSecrets();

  uint8_t* inflated = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, TEMPLATE_BLOCK_SIZE));
  if (!inflated) ShowFatal(noMemoryText);
  InflateToMemory(passwordTemplateStream, passwordTemplateLength, inflated, TEMPLATE_BLOCK_SIZE);

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TEMPLATE_BLOCK_SIZE);
  void* copy = GlobalLock(block);
  if (!copy) {
    if (block) GlobalFree(block);
    LocalFree(inflated);
    return 0;
  }
  std::memcpy(copy, inflated, TEMPLATE_BLOCK_SIZE);
  int result = DialogBoxIndirect(sfx.instance, block, owner, PasswordDlgProc);
  GlobalUnlock(block);
  GlobalFree(block);
  LocalFree(inflated);
  return static_cast<uint16_t>(result);
}

BOOL PasswordDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CenterDialog(hwnd);
      return TRUE;
    case WM_COMMAND:
      if ((wParam & 0xFFFF) == IDOK) return AcceptPassword(hwnd);
      if ((wParam & 0xFFFF) == IDCANCEL) EndDialog(hwnd, 0);
      return FALSE;
    default:
      return FALSE;
  }
}
