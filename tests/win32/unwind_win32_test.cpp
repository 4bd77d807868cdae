// The unwind rule on Windows' own dialog manager: a Throw from one of our dialog
// procedures never crosses the system's frames. The procedure boundary holds it, the
// modal loop ends, and DialogBoxIndirect raises it again once it has returned, so the
// program's Catch receives it with its code; a nested dialog hands it on the same way.
// Needs a display (Wine under Xvfb).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/common/dialog_template.h"
#include "platform/platform.h"

namespace {

CATCHBUF point;
int reached = 0;        // how far a procedure got
bool afterDialog = false;  // the code after an inner DialogBoxIndirect ran

HGLOBAL Template() {
  DialogTemplate d;
  d.style = 0x90C800C4;  // popup, visible, caption, system menu, modal frame, font
  d.cx = 120;
  d.cy = 60;
  d.caption = "Unwind";
  d.pointSize = 8;
  d.faceName = "MS Sans Serif";
  d.controls.push_back(ControlTemplate{10, 10, 50, 14, 1, 0x50010000, "BUTTON", "OK"});
  std::vector<BYTE> bytes = BuildDialogTemplate(d);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

BOOL ThrowingProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    reached = 1;
    Throw(point, 7);
  }
  return FALSE;
}

BOOL OuterProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    HGLOBAL block = Template();
    DialogBoxIndirect(nullptr, block, hwnd, ThrowingProc);
    afterDialog = true;  // never: the inner dialog's unwind continues from here
    GlobalFree(block);
  }
  return FALSE;
}

TEST(UnwindWin32, ThrowFromADialogProcedureReachesTheCatch) {
  reached = 0;
  HGLOBAL block = Template();
  int code = Catch(point, [&] { DialogBoxIndirect(nullptr, block, nullptr, ThrowingProc); });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(point.depth, 0);
  GlobalFree(block);
}

TEST(UnwindWin32, ThrowFromANestedDialogPassesTheOuterOne) {
  reached = 0;
  afterDialog = false;
  HGLOBAL block = Template();
  int code = Catch(point, [&] { DialogBoxIndirect(nullptr, block, nullptr, OuterProc); });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(reached, 1);
  EXPECT_FALSE(afterDialog);
  GlobalFree(block);
  // The dialog manager is usable afterwards: a dialog that ends normally returns its value.
  static BOOL (*const ends)(HWND, UINT, WPARAM, LPARAM) = [](HWND h, UINT m, WPARAM, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) EndDialog(h, 42);
    return FALSE;
  };
  block = Template();
  EXPECT_EQ(DialogBoxIndirect(nullptr, block, nullptr, ends), 42);
  GlobalFree(block);
}

}  // namespace
