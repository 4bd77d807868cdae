// Keyboard and mouse in dialogs: Enter and the default button, Escape, Close, Tab order,
// accelerators, check boxes, and the edit field's limit, selection and password display.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/wm/driver.h"
#include "support/dialog_bytes.h"
#include "support/scripted_user.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                  DS_MODALFRAME | DS_SETFONT;
constexpr int kLabel = 10, kEdit = 11, kCheck = 12, kRaw = 13, kOther = 14, kHidden = 15,
              kPassword = 16;

// A form: label, edit, check box, a label without prefixes, the buttons (OK default),
// a hidden button and a password field that is no tab stop.
std::vector<uint8_t> Form() {
  return DialogBytes(kDialogStyle, 0, 0, 200, 100, "Form")
      .Control(kLabel, 0x82, kChild | SS_LEFT, 4, 4, 60, 8, "&Name:")
      .Control(kEdit, 0x81, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 4, 14, 100, 12, "")
      .Control(kCheck, 0x80, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 4, 30, 100, 10, "&Keep")
      .Control(kRaw, 0x82, kChild | SS_LEFT | SS_NOPREFIX, 4, 44, 60, 8, "&Raw")
      .Control(IDOK, 0x80, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 150, 4, 40, 14, "&Go")
      .Control(kOther, 0x80, kChild | WS_TABSTOP, 150, 22, 40, 14, "&Other")
      .Control(kHidden, 0x80, (kChild & ~WS_VISIBLE) | WS_TABSTOP, 150, 40, 40, 14, "&Hidden")
      .Control(IDCANCEL, 0x80, kChild | WS_TABSTOP, 150, 58, 40, 14, "Cancel")
      .Control(kPassword, 0x81, kChild | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 4, 60, 60, 12,
               "")
      .Bytes();
}

struct FormSetup {
  std::vector<int> commands;
  int newDefault = 0;   // DM_SETDEFID and BM_SETSTYLE at WM_INITDIALOG
  int disabled = 0;     // control disabled at WM_INITDIALOG
} setup;

BOOL FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    if (setup.newDefault) {
      SendMessage(hwnd, DM_SETDEFID, static_cast<WPARAM>(setup.newDefault), 0);
      SendDlgItemMessage(hwnd, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, 1);
      SendDlgItemMessage(hwnd, setup.newDefault, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    }
    if (setup.disabled) EnableWindow(GetDlgItem(hwnd, setup.disabled), FALSE);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = static_cast<int>(wParam);
  if (id == kEdit) return TRUE;  // the field's change notices are no command
  setup.commands.push_back(id);
  if (id == IDOK || id == IDCANCEL || id == kOther) EndDialog(hwnd, id);
  return TRUE;
}

class KeyboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    setup = FormSetup{};
  }
  // Runs the form with one step per entry; returns the dialog's result.
  int Run(std::vector<ScriptedUser::Step> steps) {
    ScriptedUser user(seam);
    for (auto& step : steps) user.Then(step);
    return RunDialog(Form(), nullptr, FormProc);
  }
};

struct KeyCase {
  const char* name;
  int newDefault;
  int disabled;
  std::vector<ScriptedUser::Step> steps;
  int result;
  std::vector<int> commands;
};

ScriptedUser::Step Key(int key, bool shift = false, bool alt = false) {
  return [=](HWND) { SendKey(key, shift, alt); };
}
ScriptedUser::Step Keys(std::vector<int> keys) {
  return [=](HWND) {
    for (int key : keys) SendKey(key);
  };
}

TEST_F(KeyboardTest, KeysEndTheFormWithTheRightCommand) {
  const std::vector<KeyCase> cases = {
      {"enter in the edit presses the default button", 0, 0, {Key(VK_RETURN)}, IDOK, {IDOK}},
      {"escape is IDCANCEL", 0, 0, {Key(VK_ESCAPE)}, IDCANCEL, {IDCANCEL}},
      {"the system close is IDCANCEL", 0, 0, {[](HWND dialog) { CloseWindow(dialog); }},
       IDCANCEL, {IDCANCEL}},
      {"enter on the check box still presses the default", 0, 0, {Keys({VK_TAB, VK_RETURN})},
       IDOK, {IDOK}},
      {"enter on a focused push button presses it", 0, 0,
       {Keys({VK_TAB, VK_TAB, VK_TAB, VK_RETURN})}, kOther, {kOther}},
      {"DM_SETDEFID moves the default", kOther, 0, {Key(VK_RETURN)}, kOther, {kOther}},
      {"a disabled default ignores enter", 0, IDOK, {Key(VK_RETURN), Key(VK_ESCAPE)}, IDCANCEL,
       {IDCANCEL}},
      {"alt and a button's letter press it", 0, 0, {Key('O', false, true)}, kOther, {kOther}},
      {"a plain letter in the edit is typed, not an accelerator", 0, 0,
       {Key('O'), Key(VK_ESCAPE)}, IDCANCEL, {IDCANCEL}},
      {"a plain letter off the edit is an accelerator", 0, 0, {Keys({VK_TAB, 'O'})}, kOther,
       {kOther}},
      {"a disabled button's accelerator does nothing", 0, kOther,
       {Key('O', false, true), Key(VK_ESCAPE)}, IDCANCEL, {IDCANCEL}},
      {"a hidden button's accelerator does nothing", 0, 0,
       {Key('H', false, true), Key(VK_ESCAPE)}, IDCANCEL, {IDCANCEL}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    setup = FormSetup{};
    setup.newDefault = c.newDefault;
    setup.disabled = c.disabled;
    EXPECT_EQ(Run(c.steps), c.result);
    EXPECT_EQ(setup.commands, c.commands);
  }
}

TEST_F(KeyboardTest, DefaultButtonLookFollowsDmSetDefId) {
  setup.newDefault = kOther;
  bool okDefault = true, otherDefault = false;
  Run({[&](HWND dialog) {
    WmWindowView ok, other;
    WmDescribe(GetDlgItem(dialog, IDOK), &ok);
    WmDescribe(GetDlgItem(dialog, kOther), &other);
    okDefault = ok.isDefault;
    otherDefault = other.isDefault;
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), kOther | (LRESULT{DC_HASDEFID} << 16));
  }});
  EXPECT_FALSE(okDefault);
  EXPECT_TRUE(otherDefault);
}

// The push buttons drawn as the default, by id, in template order.
std::vector<int> DefaultLooking(HWND dialog) {
  std::vector<int> ids;
  for (HWND child : WmChildWindows(dialog)) {
    WmWindowView view;
    if (WmDescribe(child, &view) && view.isDefault) ids.push_back(view.id);
  }
  return ids;
}

// A focused push button shows as the default while it has the focus; with the focus on
// any other control the dialog's own default shows again, and DM_GETDEFID never moves.
TEST_F(KeyboardTest, DefaultLookFollowsTheFocusedPushButton) {
  struct Step {
    const char* name;
    std::function<void(HWND)> move;
    std::vector<int> looking;
  };
  const std::vector<Step> steps = {
      {"the edit has the focus", [](HWND) {}, {IDOK}},
      {"tab to the check box", [](HWND) { SendKey(VK_TAB); }, {IDOK}},
      {"tab to the default button itself", [](HWND) { SendKey(VK_TAB); }, {IDOK}},
      {"tab to another push button", [](HWND) { SendKey(VK_TAB); }, {kOther}},
      {"tab to a third one", [](HWND) { SendKey(VK_TAB); }, {IDCANCEL}},
      {"tab back to the edit", [](HWND) { SendKey(VK_TAB); }, {IDOK}},
      {"focus given by the program", [](HWND dialog) { SetFocus(GetDlgItem(dialog, kOther)); },
       {kOther}},
      {"a disabled push button with the focus", [](HWND dialog) {
         HWND other = GetDlgItem(dialog, kOther);
         EnableWindow(other, FALSE);
         SetFocus(nullptr);
         SetFocus(other);
       },
       {IDOK}},
  };
  std::vector<std::vector<int>> seen;
  std::vector<LRESULT> defIds;
  std::vector<ScriptedUser::Step> script;
  for (const Step& step : steps) {
    script.push_back([&](HWND dialog) { step.move(dialog); });
    script.push_back([&](HWND dialog) {
      seen.push_back(DefaultLooking(dialog));
      defIds.push_back(SendMessage(dialog, DM_GETDEFID, 0, 0));
    });
  }
  Run(script);
  ASSERT_EQ(seen.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].name);
    EXPECT_EQ(seen[i], steps[i].looking);
    EXPECT_EQ(defIds[i], IDOK | (LRESULT{DC_HASDEFID} << 16));
  }
}

// After the focus has been on another button, Enter in the edit presses the default again.
TEST_F(KeyboardTest, EnterPressesTheDefaultAgainOnceTheFocusLeftAPushButton) {
  EXPECT_EQ(Run({Keys({VK_TAB, VK_TAB, VK_TAB}),  // on Other
                 [](HWND) { SendKey(VK_TAB, true); SendKey(VK_TAB, true); }, // back to the check box
                 Key(VK_RETURN)}),
            IDOK);
}

// A click gives a push button the focus, and with it the default look.
TEST_F(KeyboardTest, ClickedButtonShowsAsTheDefaultWhileItHasTheFocus) {
  std::vector<int> looking;
  Run({[](HWND dialog) {
         // Pressed and not yet released: the button has the focus, nothing is clicked.
         SendMessage(GetDlgItem(dialog, kOther), WM_LBUTTONDOWN, 0, 0);
       },
       [&](HWND dialog) { looking = DefaultLooking(dialog); }});
  EXPECT_EQ(looking, std::vector<int>{kOther});
}

TEST_F(KeyboardTest, TabVisitsEnabledVisibleTabStopsInTemplateOrder) {
  struct TabCase {
    const char* name;
    int disabled;
    bool backwards;
    std::vector<int> focus;  // after each Tab
  };
  const std::vector<TabCase> cases = {
      {"forward, wrapping, past the hidden button and the non-tab-stop field", 0, false,
       {kCheck, IDOK, kOther, IDCANCEL, kEdit}},
      {"backwards from the first", 0, true, {IDCANCEL, kOther, IDOK, kCheck, kEdit}},
      {"a disabled control is passed over", kCheck, false, {IDOK, kOther, IDCANCEL, kEdit}},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name);
    setup = FormSetup{};
    setup.disabled = c.disabled;
    std::vector<int> seen;
    auto look = [&](HWND) { seen.push_back(GetDlgCtrlID(GetFocus())); };
    std::vector<ScriptedUser::Step> steps{look};
    for (size_t i = 0; i < c.focus.size(); ++i) {
      steps.push_back(Key(VK_TAB, c.backwards));
      steps.push_back(look);
    }
    Run(steps);
    std::vector<int> expected{kEdit};
    expected.insert(expected.end(), c.focus.begin(), c.focus.end());
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(KeyboardTest, AcceleratorOfALabelFocusesTheNextTabStop) {
  int focused = 0, afterRaw = 0;
  Run({Keys({VK_TAB, VK_TAB}),  // focus on OK
       [](HWND) { SendKey('N', false, true); },
       [&](HWND) {
         focused = GetDlgCtrlID(GetFocus());
         SendKey(VK_TAB);
         SendKey('R', false, true);  // the label without prefixes has no accelerator
       },
       [&](HWND) { afterRaw = GetDlgCtrlID(GetFocus()); }});
  EXPECT_EQ(focused, kEdit);
  EXPECT_EQ(afterRaw, kCheck);
}

TEST_F(KeyboardTest, CheckBoxTogglesBySpaceClickAndAccelerator) {
  std::vector<LRESULT> states;
  auto look = [&](HWND dialog) { states.push_back(SendDlgItemMessage(dialog, kCheck, BM_GETCHECK, 0, 0)); };
  Run({[](HWND) { SendKey(VK_TAB); SendKey(VK_SPACE); },
       look,
       [](HWND dialog) { Click(GetDlgItem(dialog, kCheck)); },
       look,
       [](HWND) { SendKey('K', false, true); },
       look,
       [](HWND dialog) { SendDlgItemMessage(dialog, kCheck, BM_SETCHECK, 1, 0); },
       look});
  EXPECT_EQ(states, (std::vector<LRESULT>{1, 0, 1, 1}));
  // Every toggle by the user told the dialog; BM_SETCHECK did not.
  EXPECT_EQ(setup.commands, (std::vector<int>{kCheck, kCheck, kCheck, IDCANCEL}));
}

TEST_F(KeyboardTest, ClickOnAButtonPressesIt) {
  EXPECT_EQ(Run({[](HWND dialog) { Click(GetDlgItem(dialog, kOther)); }}), kOther);
}

TEST_F(KeyboardTest, ClickOnADisabledButtonDoesNothing) {
  setup.disabled = kOther;
  EXPECT_EQ(Run({[](HWND dialog) { Click(GetDlgItem(dialog, kOther)); }}), IDCANCEL);
  EXPECT_EQ(setup.commands, std::vector<int>{IDCANCEL});
}

TEST_F(KeyboardTest, EditLimitSelectionAndBackspace) {
  std::string afterLimit, afterReplace, afterBackspace;
  Run({[](HWND dialog) {
         SendDlgItemMessage(dialog, kEdit, EM_LIMITTEXT, 5, 0);
         TypeText("abcdefgh");
       },
       [&](HWND dialog) {
         char text[32];
         GetDlgItemText(dialog, kEdit, text, sizeof text);
         afterLimit = text;
         // Tab away and back: the dialog selects the whole text, typing replaces it.
         SendKey(VK_TAB);
         SendKey(VK_TAB, true);
         TypeText("xy");
       },
       [&](HWND dialog) {
         char text[32];
         GetDlgItemText(dialog, kEdit, text, sizeof text);
         afterReplace = text;
         SendKey(VK_BACK);
       },
       [&](HWND dialog) {
         char text[32];
         GetDlgItemText(dialog, kEdit, text, sizeof text);
         afterBackspace = text;
       }});
  EXPECT_EQ(afterLimit, "abcde");
  EXPECT_EQ(afterReplace, "xy");
  EXPECT_EQ(afterBackspace, "x");
}

TEST_F(KeyboardTest, PasswordFieldShowsStarsAndGivesBackTheText) {
  std::string shown;
  char text[8] = {};
  int copied = -1;
  Run({[](HWND dialog) {
         SetFocus(GetDlgItem(dialog, kPassword));
         TypeText("Secret12");
       },
       [&](HWND dialog) {
         WmWindowView view;
         WmDescribe(GetDlgItem(dialog, kPassword), &view);
         shown = view.text;
         copied = GetDlgItemText(dialog, kPassword, text, sizeof text);
       }});
  EXPECT_EQ(shown, "********");
  // The buffer takes size - 1 characters and the NUL.
  EXPECT_EQ(copied, 7);
  EXPECT_STREQ(text, "Secret1");
}

TEST_F(KeyboardTest, FieldWithoutAutoScrollTakesNoMoreThanItShows) {
  std::vector<uint8_t> bytes = DialogBytes(kDialogStyle, 0, 0, 100, 40, "")
                                   .Control(kEdit, 0x81, kChild | WS_TABSTOP | WS_BORDER, 0, 0, 16, 12, "")
                                   .Bytes();
  int length = -1;
  ScriptedUser user(seam);
  user.Then([](HWND) { TypeText("abcdefgh"); }).Then([&](HWND dialog) {
    char text[16];
    length = GetDlgItemText(dialog, kEdit, text, sizeof text);
  });
  RunDialog(bytes, nullptr, FormProc);
  EXPECT_EQ(length, 2);  // 16 units are 24 pixels: four cells of 6, two of them the edges
}

}  // namespace

namespace {

// The folder field holds names in UTF-8, and every key works on whole characters: typing
// "/café" and Backspace leaves "/caf", never "/caf" and half of the "é".
struct FieldCase {
  const char* name;
  std::function<void(HWND dialog)> keys;
  std::string text;  // the field's text afterwards
  int caret;         // and its caret, a byte offset
};

constexpr char kCafe[] = "/caf\xc3\xa9";         // "/café": the é is two bytes
constexpr char kEuro[] = "\xe2\x82\xac";         // three bytes
constexpr char kSmile[] = "\xf0\x9f\x98\x80";    // four bytes

// A click on the middle of the character shown in this column of the field's text.
void ClickAtColumn(HWND field, int column) {
  RECT rect{};
  GetWindowRect(field, &rect);
  WmClickInput(rect.left + WM_EDIT_INSET + column * WM_CHAR_WIDTH + WM_CHAR_WIDTH / 2,
               (rect.top + rect.bottom) / 2, false);
}

TEST_F(KeyboardTest, FieldKeysWorkOnWholeUtf8Characters) {
  const std::string cafe = kCafe;
  const std::vector<FieldCase> cases = {
      {"typed bytes make one character", [](HWND) { TypeText(kCafe); }, cafe, 6},
      {"backspace takes the whole last character", [](HWND) { TypeText(kCafe); SendKey(VK_BACK); },
       "/caf", 4},
      {"left steps over the whole character",
       [](HWND) { TypeText(kCafe); SendKey(VK_LEFT); }, cafe, 4},
      {"typing after left goes before the character",
       [](HWND) { TypeText(kCafe); SendKey(VK_LEFT); TypeText("x"); }, "/cafx\xc3\xa9", 5},
      {"right steps over it again",
       [](HWND) { TypeText(kCafe); SendKey(VK_HOME); for (int i = 0; i < 5; ++i) SendKey(VK_RIGHT); },
       cafe, 6},
      {"delete takes the whole next character",
       [](HWND) { TypeText(std::string(kEuro) + "a"); SendKey(VK_HOME); SendKey(VK_DELETE); }, "a", 0},
      {"four-byte characters too",
       [](HWND) { TypeText(std::string("a") + kSmile + "b"); SendKey(VK_LEFT); SendKey(VK_BACK); },
       "ab", 1},
      {"a click inside the text lands between characters",
       [](HWND dialog) {
         TypeText(std::string(kEuro) + kEuro + kEuro);
         ClickAtColumn(GetDlgItem(dialog, kEdit), 2);
       },
       std::string(kEuro) + kEuro + kEuro, 6},
      {"a selection set inside a character takes the whole of it",
       [](HWND dialog) {
         SetDlgItemText(dialog, kEdit, (std::string("a") + kEuro + "b").c_str());
         SendDlgItemMessage(dialog, kEdit, EM_SETSEL, 0, 2 | (3 << 16));
         TypeText("x");
       },
       "axb", 2},
      {"a character cut by another key is dropped, the key still counts",
       [](HWND) { TypeText(std::string("a") + "\xc3" + "b"); }, "ab", 2},
      {"stray continuation bytes and C1 controls are not typed",
       [](HWND) { TypeText(std::string("a\x80\xbf") + "\xc2\x9b" + "b"); }, "ab", 2},
      {"a broken sequence is not typed", [](HWND) { TypeText("a\xe0\x80\x80" "b"); }, "ab", 2},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    setup = FormSetup{};
    std::string text;
    int caret = -1;
    Run({[&](HWND dialog) { c.keys(dialog); },
         [&](HWND dialog) {
           char buffer[64];
           GetDlgItemText(dialog, kEdit, buffer, sizeof buffer);
           text = buffer;
           WmWindowView view;
           WmDescribe(GetDlgItem(dialog, kEdit), &view);
           caret = view.caret;
         }});
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(caret, c.caret);
  }
}

// The pointer on the middle of the character shown in this column of the field's text.
POINT AtColumn(HWND field, int column) {
  RECT rect{};
  GetWindowRect(field, &rect);
  return {rect.left + WM_EDIT_INSET + column * WM_CHAR_WIDTH + WM_CHAR_WIDTH / 2,
          (rect.top + rect.bottom) / 2};
}

// A press at one column, a move to another and the release there.
void DragColumns(HWND field, int from, int to) {
  POINT down = AtColumn(field, from), up = AtColumn(field, to);
  WmMouseInput(WmMouse::Down, down.x, down.y, false);
  WmMouseInput(WmMouse::Move, up.x, up.y, false);
  WmMouseInput(WmMouse::Up, up.x, up.y, false);
}

// Shift with the movement keys and clicks, drags and double clicks select; what is typed
// then replaces the selection, so the text after typing "X" shows what was selected.
TEST_F(KeyboardTest, FieldSelectsByShiftDragAndDoubleClick) {
  struct SelectCase {
    const char* name;
    std::string text;
    std::function<void(HWND field)> select;
    std::string typed;  // the text after "X" is typed over the selection
    std::function<void(HWND field)> later = [](HWND) {};  // once the first step's input is in
  };
  constexpr char kNihon[] = "\xe6\x97\xa5\xe6\x9c\xac";  // two wide characters
  const std::vector<SelectCase> cases = {
      {"shift+home from the end selects all", "abc def", [](HWND) { SendKey(VK_HOME, true); }, "X"},
      {"shift+end from the start", "abc def",
       [](HWND) { SendKey(VK_HOME); SendKey(VK_END, true); }, "X"},
      {"shift+left and back with shift+right", "abc def",
       [](HWND) { SendKey(VK_LEFT, true); SendKey(VK_LEFT, true); SendKey(VK_RIGHT, true); },
       "abc deX"},
      {"the caret crosses the anchor", "abc def",
       [](HWND) {
         SendKey(VK_HOME);
         SendKey(VK_RIGHT);
         SendKey(VK_RIGHT);
         SendKey(VK_RIGHT, true);
         SendKey(VK_RIGHT, true);
         for (int i = 0; i < 3; ++i) SendKey(VK_LEFT, true);
       },
       "aXc def"},
      {"a key without shift drops the selection", "abc def",
       [](HWND) { SendKey(VK_HOME, true); SendKey(VK_END); }, "abc defX"},
      {"shift+click extends from the caret", "abc def",
       [](HWND field) {
         SendKey(VK_HOME);
         POINT at = AtColumn(field, 3);
         WmClickInput(at.x, at.y, true);
       },
       "X def"},
      {"a drag selects", "abc def", [](HWND field) { DragColumns(field, 1, 5); }, "aXef"},
      {"a drag back past where it started", "abc def",
       [](HWND field) { DragColumns(field, 4, 1); }, "aXdef"},
      {"a drag over wide characters counts cells", std::string(kNihon) + " x",
       [](HWND field) { DragColumns(field, 0, 4); }, "X x"},
      {"a double click selects the word", "abc def",
       [](HWND field) {
         POINT at = AtColumn(field, 5);
         WmClickInput(at.x, at.y, false);
         WmClickInput(at.x, at.y, false);
       },
       "abc X"},
      {"the second press of a double click may be a pixel off", "abc def",
       [](HWND field) {
         POINT at = AtColumn(field, 5);
         WmClickInput(at.x, at.y, false);
         WmClickInput(at.x + 1, at.y + 1, false);
       },
       "abc X"},
      {"a double click on blanks selects the blanks", "ab   cd",
       [](HWND field) {
         POINT at = AtColumn(field, 3);
         WmClickInput(at.x, at.y, false);
         WmClickInput(at.x, at.y, false);
       },
       "abXcd"},
      {"two clicks further apart in time are no double click", "abc def",
       [this](HWND field) {
         POINT at = AtColumn(field, 5);
         WmClickInput(at.x, at.y, false);
       },
       "abc dXef",
       [this](HWND field) {
         AdvanceClock(seam, 600);  // after the first press was taken
         POINT at = AtColumn(field, 5);
         WmClickInput(at.x, at.y, false);
       }},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    setup = FormSetup{};
    std::string text;
    Run({[&](HWND) { TypeText(c.text); },
         [&](HWND dialog) { c.select(GetDlgItem(dialog, kEdit)); },
         [&](HWND dialog) { c.later(GetDlgItem(dialog, kEdit)); },
         [&](HWND) { TypeText("X"); },
         [&](HWND dialog) {
           char buffer[64];
           GetDlgItemText(dialog, kEdit, buffer, sizeof buffer);
           text = buffer;
         }});
    EXPECT_EQ(text, c.typed);
  }
}

// The limit counts bytes, and a character that does not fit whole is refused whole.
TEST_F(KeyboardTest, FieldLimitNeverCutsACharacter) {
  std::string text;
  Run({[](HWND dialog) {
         SendDlgItemMessage(dialog, kEdit, EM_LIMITTEXT, 5, 0);
         TypeText(std::string("abc") + kEuro + "d");
       },
       [&](HWND dialog) {
         char buffer[32];
         GetDlgItemText(dialog, kEdit, buffer, sizeof buffer);
         text = buffer;
       }});
  EXPECT_EQ(text, "abcd");
}

// A password field shows one star per character, with its caret among the stars.
TEST_F(KeyboardTest, PasswordFieldShowsOneStarPerCharacter) {
  WmWindowView view;
  Run({[](HWND dialog) {
         SetFocus(GetDlgItem(dialog, kPassword));
         TypeText(std::string("p") + kEuro + "ss");
         SendKey(VK_LEFT);
       },
       [&](HWND dialog) { WmDescribe(GetDlgItem(dialog, kPassword), &view); }});
  EXPECT_EQ(view.text, "****");
  EXPECT_EQ(view.label, "****");
  EXPECT_EQ(view.caret, 3);
}

}  // namespace
