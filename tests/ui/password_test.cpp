// The password dialog: when it is asked, what OK and Cancel keep, the 254-character limit,
// and the report when its template cannot be had.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "spine/fatal.h"
#include "ui/dialog_harness.h"
#include "ui/ui.h"

namespace {

struct PasswordCase {
  const char* name;
  uint16_t ask;
  const char* held;  // the password from an earlier Unzip, or null
  std::vector<std::string> actions;  // "type:TEXT", "ok", "cancel"; one per wait
  uint16_t result;
  std::string password;  // held afterwards; "" for none
};

class PasswordDialogTest : public DialogTest, public ::testing::WithParamInterface<PasswordCase> {};

void Hold(const char* text) {
  HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, static_cast<DWORD>(std::strlen(text) + 1));
  sfx.password = static_cast<char*>(GlobalLock(block));
  std::strcpy(sfx.password, text);
}

TEST_P(PasswordDialogTest, KeepsWhatWasAccepted) {
  const PasswordCase& c = GetParam();
  sfx.askPassword = c.ask;
  if (c.held) Hold(c.held);
  std::vector<std::string> fieldAtStart;
  WmWindowView dialog;
  for (const std::string& action : c.actions) {
    steps.push_back([&, action](HWND active) {
      if (stepsRun == 1) {
        WmDescribe(active, &dialog);
        fieldAtStart.push_back(ItemText(active, IDC_PASSWORD));
        EXPECT_TRUE(View(active, IDC_PASSWORD).focused);
      }
      if (action.rfind("type:", 0) == 0) SetDlgItemText(active, IDC_PASSWORD, action.substr(5).c_str());
      if (action == "ok") PostMessage(active, WM_COMMAND, IDOK, 0);
      if (action == "cancel") PostMessage(active, WM_COMMAND, IDCANCEL, 0);
    });
  }
  EXPECT_EQ(AskPassword(nullptr), c.result);
  EXPECT_EQ(stepsRun, c.actions.size()) << "the dialog ended early or waited too long";
  EXPECT_EQ(sfx.password ? std::string(sfx.password) : std::string(), c.password);
  if (!c.actions.empty()) {
    EXPECT_EQ(dialog.text, "Ferrox Self-Extractor - Password");
    // The field starts empty, also when a password is held from before.
    EXPECT_EQ(fieldAtStart, std::vector<std::string>{""});
  }
  EXPECT_TRUE(seam->messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordDialogTest,
    ::testing::Values(
        PasswordCase{"not_asked", 0, nullptr, {}, 1, ""},
        PasswordCase{"typed", 1, nullptr, {"type:secret", "ok"}, 1, "secret"},
        // OK on an empty field does nothing: the dialog is still there for the next step.
        PasswordCase{"empty_ok_stays", 1, nullptr, {"ok", "type:later", "ok"}, 1, "later"},
        PasswordCase{"long", 1, nullptr, {"type:" + std::string(300, 'p'), "ok"}, 1,
                     std::string(254, 'p')},
        PasswordCase{"cancel_keeps_held", 1, "old", {"type:new", "cancel"}, 0, "old"},
        PasswordCase{"ok_replaces_held", 1, "old", {"type:new", "ok"}, 1, "new"},
        PasswordCase{"cancel_none", 1, nullptr, {"cancel"}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without memory for the template the program cannot go on: the report, then the unwind.
TEST_F(DialogTest, PasswordTemplateWithoutMemory) {
  sfx.askPassword = 1;
  seam->failAllocation = [](size_t size) { return size == 1024; };
  int code = Catch(sfx.unwindPoint, [] { AskPassword(nullptr); });
  seam->failAllocation = nullptr;
  EXPECT_EQ(code, 2);
  ASSERT_EQ(seam->messageBoxes.size(), 1u);
  EXPECT_EQ(seam->messageBoxes[0].text, "no memory for resources");
  EXPECT_EQ(seam->messageBoxes[0].style, MB_ICONSTOP);
  EXPECT_EQ(stepsRun, 0u);
}

// Cancelled at the Unzip command: nothing is extracted and Unzip can be used again.
TEST_F(DialogTest, CancelledPasswordRunsNoPass) {
  UseZip({{"a.txt", "alpha"}});
  sfx.askPassword = 1;
  bool unzipEnabled = false;
  steps.push_back([&](HWND active) { PostMessage(active, WM_COMMAND, IDOK, 0); });
  steps.push_back([&](HWND active) { PostMessage(active, WM_COMMAND, IDCANCEL, 0); });
  steps.push_back([&](HWND active) { unzipEnabled = View(active, IDOK).enabled; });
  RunMainDialog();
  EXPECT_EQ(stepsRun, 3u);
  EXPECT_TRUE(unzipEnabled);
  EXPECT_FALSE(std::filesystem::exists(target() + "/a.txt"));
}

}  // namespace
