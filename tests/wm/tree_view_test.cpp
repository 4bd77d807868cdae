// What front ends read: labels with their '&' prefixes resolved, and wrapped static text.
#include <gtest/gtest.h>

#include "platform/wm/driver.h"
#include "support/dialog_bytes.h"
#include "support/scripted_user.h"

namespace {

// Checks the text that WmDescribe reports for dialog controls and the lines that WmWrapText makes.
// The first test builds a dialog from a table of cases, collects a view of each child through a
// scripted user, and compares the views after RunDialog returns. The second needs no dialog and
// compares wrapped lines directly.
class TreeViewTest : public WindowTest {};

TEST_F(TreeViewTest, LabelsResolvePrefixesUnlessTheStaticSaysNoPrefix) {
  struct Case {
    uint8_t classCode;
    uint32_t style;
    const char* text;
    const char* label;
    int underline;
  };
  // The underline is an index into the label, not the raw text: "a&&b &c" becomes "a&b c", so c is
  // at 4. It is -1 when no character is marked.
  const std::vector<Case> cases = {
      {0x80, BS_PUSHBUTTON, "&Unzip", "Unzip", 0},
      {0x80, BS_AUTOCHECKBOX, "When Done Unzipping &Run: ", "When Done Unzipping Run: ", 20},
      {0x82, SS_LEFT, "a&&b &c", "a&b c", 4},
      {0x82, SS_LEFT, "trailing&", "trailing", -1},
      {0x82, SS_CENTER | SS_NOPREFIX, "Unzipping a&b.txt", "Unzipping a&b.txt", -1},
  };
  DialogBytes bytes(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, "");
  for (size_t i = 0; i < cases.size(); ++i)
    bytes.Control(static_cast<int>(100 + i), cases[i].classCode,
                  WS_CHILD | WS_VISIBLE | cases[i].style, 0, static_cast<int>(10 * i), 150, 8,
                  cases[i].text);
  std::vector<WmWindowView> views;
  ScriptedUser user(seam);
  user.Then([&](HWND dialog) {
    for (HWND child : WmChildWindows(dialog)) {
      views.emplace_back();
      WmDescribe(child, &views.back());
    }
  });
  RunDialog(bytes.Bytes(), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; });
  // Views and cases are paired by index, so a differing count must stop the test here.
  ASSERT_EQ(views.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(views[i].text, cases[i].text);
    EXPECT_EQ(views[i].label, cases[i].label);
    EXPECT_EQ(views[i].underline, cases[i].underline);
  }
  EXPECT_EQ(views[1].kind, WmKind::CheckBox);
}

TEST(WrapText, BreaksAtLineFeedsThenBlanksThenInsideLongWords) {
  struct Case {
    const char* text;
    int columns;
    std::vector<std::string> lines;
  };
  // "one two" fills 7 columns exactly, and the blank at the break is dropped. Zero columns still
  // puts one character on each line.
  const std::vector<Case> cases = {
      {"short", 10, {"short"}},
      {"one two three", 7, {"one two", "three"}},
      {"first\n\nthird", 20, {"first", "", "third"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"", 5, {""}},
      {"x y", 0, {"x", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WmWrapText(c.text, c.columns), c.lines);
  }
}

}  // namespace
