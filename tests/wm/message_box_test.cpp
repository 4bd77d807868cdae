// Message boxes: buttons and results for every style, the default button, Escape and
// Close, the record in the seam, the owner disabled meanwhile, GetLastActivePopup.
#include <gtest/gtest.h>

#include "platform/wm/driver.h"
#include "support/scripted_user.h"

namespace {

class MessageBoxTest : public WindowTest {};

// The button of a box with this id.
HWND Button(HWND box, int id) { return GetDlgItem(box, id); }

struct BoxCase {
  const char* name;
  UINT style;
  std::vector<ScriptedUser::Step> steps;
  int result;
};

ScriptedUser::Step Key(int key, bool alt = false) {
  return [=](HWND) { SendKey(key, false, alt); };
}

TEST_F(MessageBoxTest, EveryStyleAnswersAsTheUserChose) {
  auto click = [](int id) { return [=](HWND box) { Click(Button(box, id)); }; };
  auto close = [](HWND box) { CloseWindow(box); };
  const std::vector<BoxCase> cases = {
      {"OK: enter", MB_OK, {Key(VK_RETURN)}, IDOK},
      {"OK: escape", MB_OK | MB_ICONSTOP, {Key(VK_ESCAPE)}, IDOK},
      {"OK: close", MB_OK, {close}, IDOK},
      {"OK/Cancel: enter", MB_OKCANCEL, {Key(VK_RETURN)}, IDOK},
      {"OK/Cancel: escape", MB_OKCANCEL, {Key(VK_ESCAPE)}, IDCANCEL},
      {"OK/Cancel: second default", MB_OKCANCEL | MB_DEFBUTTON2, {Key(VK_RETURN)}, IDCANCEL},
      {"Yes/No: enter", MB_YESNO | MB_ICONQUESTION, {Key(VK_RETURN)}, IDYES},
      {"Yes/No: second default", MB_YESNO | MB_DEFBUTTON2, {Key(VK_RETURN)}, IDNO},
      {"Yes/No: the letter N", MB_YESNO, {Key('N')}, IDNO},
      {"Yes/No: escape and close do nothing", MB_YESNO, {Key(VK_ESCAPE), close, click(IDNO)},
       IDNO},
      {"Yes/No/Cancel: escape", MB_YESNOCANCEL, {Key(VK_ESCAPE)}, IDCANCEL},
      {"Yes/No/Cancel: alt and Y", MB_YESNOCANCEL | MB_DEFBUTTON2, {Key('Y', true)}, IDYES},
      {"Yes/No/Cancel: second default", MB_YESNOCANCEL | MB_DEFBUTTON2, {Key(VK_RETURN)}, IDNO},
      {"Yes/No/Cancel: tab to the next button", MB_YESNOCANCEL,
       {[](HWND) { SendKey(VK_TAB); SendKey(VK_RETURN); }}, IDNO},
      {"Yes/No/Cancel: click", MB_YESNOCANCEL, {click(IDCANCEL)}, IDCANCEL},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUser user(seam);
    for (const auto& step : c.steps) user.Then(step);
    EXPECT_EQ(MessageBox(nullptr, "Question?", "Caption", c.style), c.result);
    EXPECT_EQ(user.StepsLeft(), 0u);
    EXPECT_TRUE(WmTopLevelWindows().empty());
  }
}

TEST_F(MessageBoxTest, NobodyThereGivesCancelOrTheDefaultButton) {
  // The script has ended: Close where a box can be closed, else its default button.
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), IDOK);
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDYES);
}

TEST_F(MessageBoxTest, BoxIsADialogWithTheTextAsAStaticControl) {
  WmWindowView box, text;
  std::vector<std::string> buttons;
  ScriptedUser user(seam);
  user.Then([&](HWND active) {
    WmDescribe(active, &box);
    for (HWND child : WmChildWindows(active)) {
      WmWindowView view;
      WmDescribe(child, &view);
      if (view.kind == WmKind::Static) text = view;
      else buttons.push_back(view.label + (view.isDefault ? "*" : "") + (view.focused ? "!" : ""));
    }
    SendKey(VK_RETURN);
  });
  MessageBox(nullptr, "Replace a&b?\nSecond line", "Title", MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION);
  EXPECT_TRUE(box.isMessageBox);
  EXPECT_EQ(box.text, "Title");
  EXPECT_EQ(box.boxStyle, MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION);
  EXPECT_EQ(text.text, "Replace a&b?\nSecond line");
  EXPECT_TRUE(text.style & SS_NOPREFIX);
  // The second button is the default and has the focus.
  EXPECT_EQ(buttons, (std::vector<std::string>{"Yes", "No*!", "Cancel"}));
  // Centred on the screen.
  EXPECT_NEAR(box.rect.left + box.rect.right, WM_DEFAULT_SCREEN_WIDTH, 1);
  EXPECT_NEAR(box.rect.top + box.rect.bottom, WM_DEFAULT_SCREEN_HEIGHT, 1);
}

// A short text under a long caption: the box grows to show the whole caption, as a
// front end draws it in the frame's top row (6 pixels a character at these base units).
TEST_F(MessageBoxTest, BoxIsWideEnoughForItsCaption) {
  const std::string caption = "Ferrox Self-Extractor";
  WmWindowView box;
  ScriptedUser user(seam);
  user.Then([&](HWND active) {
    WmDescribe(active, &box);
    SendKey(VK_RETURN);
  });
  MessageBox(nullptr, "Hi", caption.c_str(), MB_OK);
  EXPECT_GE(box.rect.right - box.rect.left, static_cast<int>(caption.size() + 4) * 6);
}

TEST_F(MessageBoxTest, SeamRecordsEveryBoxAndMayAnswerItUnseen) {
  int idleCalls = 0;
  seam.idle = [&](HWND) { return ++idleCalls, false; };
  seam.answerMessageBox = [](const MessageBoxCall& call) {
    return call.style & MB_DEFBUTTON2 ? IDNO : IDYES;
  };
  EXPECT_EQ(MessageBox(nullptr, "one", "A", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "two", "B", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(idleCalls, 0);
  ASSERT_EQ(seam.messageBoxes.size(), 2u);
  EXPECT_EQ(seam.messageBoxes[1].text, "two");
  EXPECT_EQ(seam.messageBoxes[1].caption, "B");
  EXPECT_EQ(seam.messageBoxes[1].style, MB_YESNO | MB_DEFBUTTON2);
  EXPECT_EQ(seam.messageBoxes[1].owner, nullptr);
}

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(MessageBoxTest, OwnerIsDisabledAndItsLastActivePopupIsTheBox) {
  WNDCLASS frame{};
  frame.lpfnWndProc = FrameProc;
  frame.lpszClassName = "BoxOwner";
  RegisterClass(&frame);
  HWND owner = CreateWindow("BoxOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                            nullptr, nullptr, nullptr);
  HWND box = nullptr, popup = nullptr;
  BOOL enabled = TRUE;
  ScriptedUser user(seam);
  user.Then([&](HWND active) {
    box = active;
    popup = GetLastActivePopup(owner);
    enabled = IsWindowEnabled(owner);
    SendKey(VK_RETURN);
  });
  MessageBox(owner, "text", "caption", MB_OK);
  EXPECT_EQ(popup, box);
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetLastActivePopup(owner), owner);
  ASSERT_EQ(seam.messageBoxes.size(), 1u);
  EXPECT_EQ(seam.messageBoxes[0].owner, owner);
}

}  // namespace
