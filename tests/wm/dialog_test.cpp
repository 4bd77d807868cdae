// Dialogs from templates: parsing, geometry, the modal loop, EndDialog, the unwind guard.
#include <gtest/gtest.h>

#include "platform/wm/driver.h"
#include "platform/wm/wm_internal.h"
#include "support/dialog_bytes.h"
#include "support/scripted_user.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                  DS_MODALFRAME | DS_SETFONT;

// What the dialog procedure under test saw and does.
struct Probe {
  std::vector<int> commands;
  int initResult = TRUE;
  int endOn = IDOK;  // EndDialog(endOn * 10) when this command arrives; IDCANCEL always ends
  bool stillThereAfterEnd = false;
  int throwOn = 0;   // Throw with code 2 when this message arrives
  CATCHBUF* point = nullptr;
} probe;

BOOL ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (probe.throwOn && message == static_cast<UINT>(probe.throwOn)) Throw(*probe.point, 2);
  if (message == WM_INITDIALOG) return probe.initResult;
  if (message != WM_COMMAND) return FALSE;
  int id = static_cast<int>(wParam);
  probe.commands.push_back(id);
  if (id == probe.endOn || id == IDCANCEL) {
    EndDialog(hwnd, id * 10);
    probe.stillThereAfterEnd = IsWindow(hwnd);
  }
  return TRUE;
}

std::vector<uint8_t> SimpleDialog() {
  return DialogBytes(kDialogStyle, 20, 10, 160, 80, "Simple")
      .Control(10, 0x82, kChild | SS_LEFT, 4, 4, 60, 8, "&Label")
      .Control(11, 0x81, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 4, 16, 100, 12, "")
      .Control(IDOK, 0x80, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 110, 4, 40, 14, "OK")
      .Control(IDCANCEL, 0x80, kChild | WS_TABSTOP | BS_PUSHBUTTON, 110, 22, 40, 14, "Cancel")
      .Bytes();
}

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    probe = Probe{};
  }
};

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeFrame() {
  WNDCLASS frame{};
  frame.lpfnWndProc = FrameProc;
  frame.lpszClassName = "TestFrame";
  RegisterClass(&frame);  // a second registration fails harmlessly
  return CreateWindow("TestFrame", "frame", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 300, 200,
                      nullptr, nullptr, nullptr, nullptr);
}

TEST(DialogTemplate, ParsesHeaderFontControlsAndSkipsExtraBytes) {
  std::vector<uint8_t> bytes =
      DialogBytes(kDialogStyle | DS_3DLOOK, 94, 23, 230, 114, "Caption", 8, "MS Sans Serif")
          .Control(101, 0x82, 0x50020000, 6, 6, 162, 19, "Line", {0xAA, 0xBB, 0xCC})
          .Control(201, "meter", 0x50800000, 6, 98, 218, 12, "")
          .Control(106, 0x81, 0x50810080, 6, 39, 162, 12, "")
          .Bytes();
  DialogTemplate dialog;
  ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &dialog));
  EXPECT_EQ(dialog.style, kDialogStyle | DS_3DLOOK);
  EXPECT_EQ((std::vector<int>{dialog.x, dialog.y, dialog.cx, dialog.cy}),
            (std::vector<int>{94, 23, 230, 114}));
  EXPECT_EQ(dialog.caption, "Caption");
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.faceName, "MS Sans Serif");
  ASSERT_EQ(dialog.controls.size(), 3u);
  EXPECT_EQ(dialog.controls[0].className, "STATIC");
  EXPECT_EQ(dialog.controls[0].text, "Line");
  EXPECT_EQ(dialog.controls[1].className, "meter");
  EXPECT_EQ(dialog.controls[1].id, 201);
  EXPECT_EQ(dialog.controls[1].style, 0x50800000u);
  EXPECT_EQ(dialog.controls[2].className, "EDIT");
  EXPECT_EQ((std::vector<int>{dialog.controls[2].x, dialog.controls[2].y, dialog.controls[2].cx,
                              dialog.controls[2].cy}),
            (std::vector<int>{6, 39, 162, 12}));
  // What the window manager builds for itself reads back the same.
  std::vector<BYTE> rebuilt = BuildDialogTemplate(dialog);
  DialogTemplate again;
  ASSERT_TRUE(ParseDialogTemplate(rebuilt.data(), rebuilt.size(), &again));
  EXPECT_EQ(again.controls.size(), 3u);
  EXPECT_EQ(again.controls[1].className, "meter");
}

TEST(DialogTemplate, EveryTruncationIsRefused) {
  // A template cut anywhere must fail cleanly, never read past its end.
  std::vector<uint8_t> bytes = SimpleDialog();
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
    DialogTemplate dialog;
    EXPECT_FALSE(ParseDialogTemplate(cut.data(), cut.size(), &dialog)) << length;
  }
  DialogTemplate dialog;
  EXPECT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &dialog));
}

TEST_F(DialogTest, ControlsArePlacedInDialogUnitsOfTheFont) {
  RECT dialogRect{}, client{}, edit{};
  ScriptedUser user(seam);
  user.Then([&](HWND active) {
    GetWindowRect(active, &dialogRect);
    GetClientRect(active, &client);
    GetWindowRect(GetDlgItem(active, 11), &edit);
    SendKey(VK_ESCAPE);
  });
  RunDialog(SimpleDialog(), nullptr, ProbeProc);
  // 160 x 80 units: 240 x 130 pixels of client area inside a one-cell frame.
  EXPECT_EQ(client.right, 240);
  EXPECT_EQ(client.bottom, 130);
  EXPECT_EQ(dialogRect.right - dialogRect.left, 240 + 2 * WM_FRAME_X);
  EXPECT_EQ(dialogRect.bottom - dialogRect.top, 130 + 2 * WM_FRAME_Y);
  // The edit at (4, 16), 100 x 12 units.
  EXPECT_EQ(edit.left - dialogRect.left, WM_FRAME_X + 6);
  EXPECT_EQ(edit.top - dialogRect.top, WM_FRAME_Y + 26);
  EXPECT_EQ(edit.right - edit.left, 150);
  EXPECT_EQ(edit.bottom - edit.top, 20);  // 19.5, to the nearest
}

TEST_F(DialogTest, ModalLoopDisablesTheOwnerUntilTheDialogEnds) {
  HWND owner = MakeFrame();
  ASSERT_TRUE(owner);
  HWND dialog = nullptr;
  bool ownerEnabledMeanwhile = true;
  ScriptedUser user(seam);
  user.Then([&](HWND active) {
    dialog = active;
    ownerEnabledMeanwhile = IsWindowEnabled(owner);
    EXPECT_EQ(GetParent(active), owner);
    EXPECT_EQ(GetLastActivePopup(owner), active);
    SendKey(VK_RETURN);
  });
  probe.endOn = IDOK;
  EXPECT_EQ(RunDialog(SimpleDialog(), owner, ProbeProc), IDOK * 10);
  EXPECT_FALSE(ownerEnabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(GetLastActivePopup(owner), owner);
  // EndDialog takes effect once the handler is back in the loop.
  EXPECT_TRUE(probe.stillThereAfterEnd);
}

TEST_F(DialogTest, InitialFocusGoesToTheFirstTabStopOnlyWhenInitDialogSaysTrue) {
  for (int initResult : {TRUE, FALSE}) {
    probe = Probe{};
    probe.initResult = initResult;
    HWND focus = reinterpret_cast<HWND>(1), edit = nullptr;
    ScriptedUser user(seam);
    user.Then([&](HWND active) {
      focus = GetFocus();
      edit = GetDlgItem(active, 11);
      SendKey(VK_ESCAPE);
    });
    RunDialog(SimpleDialog(), nullptr, ProbeProc);
    if (initResult) EXPECT_EQ(focus, edit);
    else EXPECT_EQ(focus, nullptr);
  }
}

TEST_F(DialogTest, ScriptThatEndsClosesTheDialog) {
  // No step at all: the loop chooses the system Close, which is IDCANCEL.
  EXPECT_EQ(RunDialog(SimpleDialog(), nullptr, ProbeProc), IDCANCEL * 10);
  EXPECT_EQ(probe.commands, std::vector<int>{IDCANCEL});
}

BOOL StubbornProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_COMMAND; }

TEST_F(DialogTest, DialogThatRefusesToCloseStillEndsWhenNobodyIsThere) {
  EXPECT_EQ(RunDialog(SimpleDialog(), nullptr, StubbornProc), IDCANCEL);
  EXPECT_TRUE(WmTopLevelWindows().empty());
}

TEST_F(DialogTest, RegisteredClassesMatchWithoutRegardToCase) {
  static int created = 0;
  created = 0;
  WNDCLASS gauge{};
  gauge.lpszClassName = "Gauge";
  gauge.cbWndExtra = 4;
  gauge.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CREATE) ++created;
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  RegisterClass(&gauge);
  std::vector<uint8_t> bytes = DialogBytes(kDialogStyle, 0, 0, 100, 50, "")
                                   .Control(201, "gAUGE", kChild, 0, 0, 50, 10, "")
                                   .Bytes();
  HWND control = nullptr;
  ScriptedUser user(seam);
  user.Then([&](HWND active) { control = GetDlgItem(active, 201); });
  RunDialog(bytes, nullptr, ProbeProc);
  EXPECT_TRUE(control);
  EXPECT_EQ(created, 1);
}

TEST_F(DialogTest, UnknownClassMeansNoDialog) {
  std::vector<uint8_t> bytes = DialogBytes(kDialogStyle, 0, 0, 100, 50, "")
                                   .Control(1, "NoSuchClass", kChild, 0, 0, 50, 10, "")
                                   .Bytes();
  EXPECT_EQ(RunDialog(bytes, nullptr, ProbeProc), -1);
  EXPECT_TRUE(WmTopLevelWindows().empty());
}

TEST_F(DialogTest, UnwindFromTheProcedureArrivesAtCatchAfterTheDialogHasGone) {
  HWND owner = MakeFrame();
  CATCHBUF point;
  probe.point = &point;
  probe.throwOn = WM_COMMAND;
  ScriptedUser user(seam);
  user.Then([](HWND) { SendKey(VK_RETURN); });
  bool returned = false;
  // Held outside the point: the unwind jumps over the body's frame without destroying it.
  std::vector<uint8_t> dialog = SimpleDialog();
  int code = Catch(point, [&] {
    RunDialog(dialog, owner, ProbeProc);
    returned = true;
  });
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(returned);
  EXPECT_EQ(WmTopLevelWindows(), std::vector<HWND>{owner});
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(user.StepsLeft(), 0u);
}

// The nested case: the outer dialog's timer throws while a message box of its own is open.
BOOL OuterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_TIMER) Throw(*probe.point, 2);
  if (message == WM_COMMAND && wParam == IDOK) {
    SetTimer(hwnd, 5, 100, nullptr);
    MessageBox(hwnd, "Waiting", "Box", MB_OK);
    probe.commands.push_back(-1);  // never reached: the unwind passes through here
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(DialogTest, UnwindFromAnOuterProcedureEndsTheInnerBoxAndTheOuterDialog) {
  CATCHBUF point;
  probe.point = &point;
  ScriptedUser user(seam);
  user.Then([](HWND) { SendKey(VK_RETURN); })
      .Then([&](HWND active) {
        WmWindowView view;
        ASSERT_TRUE(WmDescribe(active, &view));
        EXPECT_TRUE(view.isMessageBox);
        AdvanceClock(seam, 100);
      });
  std::vector<uint8_t> dialog = SimpleDialog();
  int code = Catch(point, [&] { RunDialog(dialog, nullptr, OuterProc); });
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(probe.commands.empty());
  EXPECT_TRUE(WmTopLevelWindows().empty());
}

BOOL CatchingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  // An unwind through SendMessage reaches the Catch of the code that sent it; the dialog
  // around them goes on.
  if (message == WM_USER + 5) Throw(*probe.point, 1);
  if (message == WM_COMMAND && wParam == IDOK) {
    CATCHBUF inner;
    probe.point = &inner;
    probe.commands.push_back(Catch(inner, [&] { SendMessage(hwnd, WM_USER + 5, 0, 0); }));
    return TRUE;
  }
  if (message == WM_COMMAND && wParam == IDCANCEL) EndDialog(hwnd, 77);
  return message == WM_INITDIALOG;
}

TEST_F(DialogTest, UnwindCaughtInsideTheProcedureLeavesTheDialogRunning) {
  ScriptedUser user(seam);
  user.Then([](HWND) { SendKey(VK_RETURN); }).Then([](HWND) { SendKey(VK_ESCAPE); });
  EXPECT_EQ(RunDialog(SimpleDialog(), nullptr, CatchingProc), 77);
  EXPECT_EQ(probe.commands, std::vector<int>{1});
}

}  // namespace

namespace {

// The window manager's own procedures (a message box's, the built-in controls') run inside
// the entry point that called them, so an unwind from a program's procedure reached from
// theirs is held for that entry point and never jumps over their frames, which hold
// strings and vectors. Here a message box's procedure moves the focus to its button while
// a control of the program's own class has it, and that control throws on losing it.
LRESULT FocusTrapProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KILLFOCUS) Throw(*probe.point, 5);
  if (message == WM_GETDLGCODE) return DLGC_WANTCHARS;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL AskingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && wParam == IDOK) {
    probe.commands.push_back(IDOK);
    MessageBox(hwnd, "Sure?", "Box", MB_YESNOCANCEL);
    probe.commands.push_back(-1);  // never reached: the unwind passes through here
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(DialogTest, UnwindFromAControlThatAMessageBoxTakesTheFocusFrom) {
  WNDCLASS trap{};
  trap.lpszClassName = "FocusTrap";
  trap.lpfnWndProc = FocusTrapProc;
  RegisterClass(&trap);
  CATCHBUF point;
  probe.point = &point;
  std::vector<uint8_t> dialog =
      DialogBytes(kDialogStyle, 0, 0, 160, 60, "Trap")
          .Control(301, "FocusTrap", kChild | WS_TABSTOP, 4, 4, 60, 12, "")
          .Control(IDOK, 0x80, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 110, 4, 40, 14, "OK")
          .Bytes();
  ScriptedUser user(seam);
  user.Then([](HWND active) {
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 301);
    EXPECT_EQ(GetParent(GetFocus()), active);
    SendKey(VK_RETURN);  // the default button, while the trap keeps the focus
  });
  int code = Catch(point, [&] { RunDialog(dialog, nullptr, AskingProc); });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(probe.commands, std::vector<int>{IDOK});
  EXPECT_TRUE(WmTopLevelWindows().empty());
  ASSERT_EQ(seam.messageBoxes.size(), 1u);
  EXPECT_EQ(seam.messageBoxes[0].text, "Sure?");
}

}  // namespace
