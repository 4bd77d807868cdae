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
      {"Yes/No/Cancel: right moves to the next button", MB_YESNOCANCEL,
       {[](HWND) { SendKey(VK_RIGHT); SendKey(VK_RETURN); }}, IDNO},
      {"Yes/No/Cancel: down twice to the last", MB_YESNOCANCEL,
       {[](HWND) { SendKey(VK_DOWN); SendKey(VK_DOWN); SendKey(VK_SPACE); }}, IDCANCEL},
      {"Yes/No/Cancel: left from the first wraps to the last", MB_YESNOCANCEL,
       {[](HWND) { SendKey(VK_LEFT); SendKey(VK_RETURN); }}, IDCANCEL},
      {"Yes/No: up from the second goes back, right wraps round", MB_YESNO | MB_DEFBUTTON2,
       {[](HWND) { SendKey(VK_UP); SendKey(VK_RIGHT); SendKey(VK_RIGHT); SendKey(VK_RETURN); }},
       IDYES},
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

// A front end that reports a screen of its own size and, where given, the width that it
// needs for a caption row; with cells, one of character cells.
struct ScreenOfFrontEnd {
  static inline int width = 0, height = 0, captionWidth = 0;
  static const WmDriver* Driver(bool cells = false) {
    static const WmDriver driver = {
        .name = "screen",
        .screenSize = [](int* w, int* h) { *w = width, *h = height; },
        .captionWidth = [](const char*, DWORD, UINT) { return captionWidth; },
    };
    static const WmDriver cellDriver = [] {
      WmDriver made = driver;
      made.cellScreen = true;
      return made;
    }();
    return cells ? &cellDriver : &driver;
  }
};

class NarrowScreenTest : public MessageBoxTest {
 protected:
  void SetUp() override {
    MessageBoxTest::SetUp();
    SetFrontEnd(ScreenOfFrontEnd::Driver());
  }
  void TearDown() override {
    SetFrontEnd(nullptr);
    MessageBoxTest::TearDown();
  }
  struct Shown {
    RECT box{}, text{};
    std::vector<RECT> buttons;
    std::string body;
  };
  static Shown Describe(HWND box) {
    Shown shown;
    GetWindowRect(box, &shown.box);
    for (HWND child : WmChildWindows(box)) {
      WmWindowView view;
      WmDescribe(child, &view);
      if (view.kind == WmKind::Static) shown.text = view.rect, shown.body = view.text;
      else shown.buttons.push_back(view.rect);
    }
    return shown;
  }
  Shown Show(const std::string& text, const std::string& caption, UINT style) {
    Shown shown;
    ScriptedUser user(seam);
    user.Then([&](HWND active) {
      shown = Describe(active);
      SendKey(VK_RETURN);
    });
    MessageBox(nullptr, text.c_str(), caption.c_str(), style);
    return shown;
  }
};

const std::string kHelp =
    "To unzip all files in setup.sfx press the \"Unzip\" button. Files will be unzipped to "
    "the folder specified in the \"Unzip To Folder\" field. This folder will be created if it "
    "does not exist.\n\nYou can also unzip this file with a standard zip utility.";

// A box is never wider than the screen: its text wraps to the screen's width into as many
// lines as its text control has room for, and its buttons narrow to share the width.
TEST_F(NarrowScreenTest, BoxIsNeverWiderThanTheScreen) {
  struct Case {
    const char* name;
    int columns;
    std::string text;
    UINT style;
  };
  const std::string longName(300, 'x');
  const std::vector<Case> cases = {
      {"help on 40 columns", 40, kHelp, MB_OK},
      {"help on 64 columns", 64, kHelp, MB_OK},
      {"a long name without blanks on 40 columns", 40,
       "Can't create output file: /tmp/" + longName, MB_ICONSTOP},
      {"three buttons on 30 columns", 30, "File x already exists.  Overwrite file?",
       MB_YESNOCANCEL},
      {"names in UTF-8 count characters", 40,
       "Can't create output file: /tmp/" + [] {
         std::string name;
         for (int i = 0; i < 40; ++i) name += "\xc3\xa9";  // e acute, 2 bytes each
         return name;
       }(), MB_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenOfFrontEnd::width = c.columns * WM_CHAR_WIDTH;
    ScreenOfFrontEnd::height = 24 * WM_CHAR_HEIGHT;
    Shown shown = Show(c.text, "Ferrox Self-Extractor", c.style);
    EXPECT_GE(shown.box.left, 0);
    EXPECT_LE(shown.box.right, ScreenOfFrontEnd::width);
    // The text control holds every line of the text wrapped to its width.
    int columns = (shown.text.right - shown.text.left) / WM_CHAR_WIDTH;
    int rows = (shown.text.bottom - shown.text.top) / WM_CHAR_HEIGHT;
    EXPECT_EQ(static_cast<int>(WmWrapText(shown.body, columns).size()), rows);
    EXPECT_LE(shown.text.right, shown.box.right);
    for (size_t i = 0; i < shown.buttons.size(); ++i) {
      const RECT& button = shown.buttons[i];
      EXPECT_GE(button.left, shown.box.left + WM_FRAME_X) << i;
      EXPECT_LE(button.right, shown.box.right - WM_FRAME_X) << i;
      if (i > 0) {
        EXPECT_GT(button.left, shown.buttons[i - 1].right) << i;
      }
    }
  }
}

// The box is as wide as the front end says its caption row needs, where the screen has room.
TEST_F(NarrowScreenTest, BoxIsAsWideAsTheFrontEndsCaptionRow) {
  ScreenOfFrontEnd::width = 100 * WM_CHAR_WIDTH;
  ScreenOfFrontEnd::height = 30 * WM_CHAR_HEIGHT;
  for (int wanted : {40, 47, 61, 99}) {
    SCOPED_TRACE(wanted);
    ScreenOfFrontEnd::captionWidth = wanted * WM_CHAR_WIDTH;
    Shown shown = Show("Hi", "Ferrox Self-Extractor", MB_ICONQUESTION | MB_YESNO);
    EXPECT_GE(shown.box.right - shown.box.left, wanted * WM_CHAR_WIDTH);
    EXPECT_LE(shown.box.right - shown.box.left, (wanted + 1) * WM_CHAR_WIDTH);
  }
  ScreenOfFrontEnd::captionWidth = 200 * WM_CHAR_WIDTH;  // more than the screen
  Shown shown = Show("Hi", "Ferrox Self-Extractor", MB_OK);
  EXPECT_LE(shown.box.right - shown.box.left, ScreenOfFrontEnd::width);
}

std::string Corners(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// A box that is open when the screen changes size is laid out for the new screen: it fits
// (its margins give way where the rows are few), its text wraps to the new width into as
// many lines as its control holds, the buttons below the text, the box in the middle.
// Back on the first screen it is as it was.
TEST_F(NarrowScreenTest, OpenBoxIsLaidOutAgainWhenTheScreenChangesSize) {
  const std::string about =
      "This self-extracting Zip file was created by\n\nFerrox Self-Extractor 0.1.0\n\n"
      "This software is protected by copyright law. It may be copied and passed on only as "
      "its licence allows; any other use may be unlawful.";
  struct Case {
    const char* name;
    bool cells;
    int columns, rows;
  };
  for (const Case& c : {Case{"a window system, 44 x 14", false, 44, 14},
                        Case{"character cells, 44 x 14", true, 44, 14},
                        Case{"character cells, 40 x 12: no margins left", true, 40, 12},
                        Case{"a larger screen", false, 120, 40}}) {
    SCOPED_TRACE(c.name);
    SetFrontEnd(ScreenOfFrontEnd::Driver(c.cells));
    ScreenOfFrontEnd::captionWidth = 0;  // the text decides the width
    auto resize = [](int columns, int rows) {
      ScreenOfFrontEnd::width = columns * WM_CHAR_WIDTH;
      ScreenOfFrontEnd::height = rows * WM_CHAR_HEIGHT;
      WmResizeInput(ScreenOfFrontEnd::width, ScreenOfFrontEnd::height);
    };
    resize(80, 24);
    std::vector<Shown> seen;  // on the first screen, on the case's, on the first again
    ScriptedUser user(seam);
    user.Then([&](HWND box) {
      seen.push_back(Describe(box));
      resize(c.columns, c.rows);
      seen.push_back(Describe(box));
      resize(80, 24);
      seen.push_back(Describe(box));
      SendKey(VK_RETURN);
    });
    MessageBox(nullptr, about.c_str(), "Ferrox Self-Extractor", MB_OK);
    ASSERT_EQ(seen.size(), 3u);
    const Shown& now = seen[1];
    int width = c.columns * WM_CHAR_WIDTH, height = c.rows * WM_CHAR_HEIGHT;
    EXPECT_GE(now.box.left, 0);
    EXPECT_GE(now.box.top, 0);
    EXPECT_LE(now.box.right, width);
    EXPECT_LE(now.box.bottom, height);
    EXPECT_NEAR(now.box.left + now.box.right, width, 1);
    EXPECT_NEAR(now.box.top + now.box.bottom, height, 1);
    // Controls are placed in the box's client area, the text above the button.
    RECT client{now.box.left + WM_FRAME_X, now.box.top + WM_FRAME_Y, now.box.right - WM_FRAME_X,
                now.box.bottom - WM_FRAME_Y};
    ASSERT_EQ(now.buttons.size(), 1u);
    const RECT& button = now.buttons[0];
    EXPECT_GE(now.text.left, client.left);
    EXPECT_GE(now.text.top, client.top);
    EXPECT_LE(now.text.right, client.right);
    EXPECT_LE(now.text.bottom, button.top);
    EXPECT_LE(button.bottom, client.bottom);
    int columns = (now.text.right - now.text.left) / WM_CHAR_WIDTH;
    int rows = (now.text.bottom - now.text.top) / WM_CHAR_HEIGHT;
    EXPECT_EQ(static_cast<int>(WmWrapText(now.body, columns).size()), rows);
    // As it was.
    EXPECT_EQ(Corners(seen[2].box), Corners(seen[0].box));
    EXPECT_EQ(Corners(seen[2].text), Corners(seen[0].text));
    EXPECT_EQ(Corners(seen[2].buttons.at(0)), Corners(seen[0].buttons.at(0)));
  }
}

// On a screen of character cells a button is one row: the box ends one margin below that
// row, so that the row has as much room below it as above it. Elsewhere the button keeps
// its template height, a margin above and below.
TEST_F(NarrowScreenTest, ButtonRowHasAMarginAboveAndBelow) {
  ScreenOfFrontEnd::width = 80 * WM_CHAR_WIDTH;
  ScreenOfFrontEnd::height = 24 * WM_CHAR_HEIGHT;
  ScreenOfFrontEnd::captionWidth = 0;
  for (bool cells : {false, true}) {
    SCOPED_TRACE(cells ? "character cells" : "a window system");
    SetFrontEnd(ScreenOfFrontEnd::Driver(cells));
    for (const char* text : {"Hi", "One\nTwo\nThree"}) {
      Shown shown = Show(text, "Ferrox Self-Extractor", MB_YESNOCANCEL);
      const int margin = 13;  // 8 dialog units
      int above = shown.buttons.at(0).top - shown.text.bottom;
      int buttonHeight = cells ? WM_CHAR_HEIGHT : 23;  // one row; 14 dialog units, 22.75 px
      EXPECT_EQ(shown.buttons[0].bottom - shown.buttons[0].top, buttonHeight) << text;
      EXPECT_EQ(above, margin) << text;
      EXPECT_NEAR(shown.box.bottom - WM_FRAME_Y - shown.buttons[0].bottom, margin, 1) << text;
    }
  }
}

// Lines are measured in characters, so a UTF-8 name wraps where a reader would count.
TEST(WrapText, CountsCharactersNotBytes) {
  const std::string e = "\xc3\xa9";  // two bytes
  EXPECT_EQ(WmWrapText(e + e + e + " " + e + e, 3), (std::vector<std::string>{e + e + e, e + e}));
  EXPECT_EQ(WmWrapText(e + e + e + e + e, 2), (std::vector<std::string>{e + e, e + e, e}));
  EXPECT_EQ(WmWrapText("ab cd\nef", 2), (std::vector<std::string>{"ab", "cd", "ef"}));
}

}  // namespace
