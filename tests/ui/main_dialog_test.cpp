// The main dialog's initial state: placement, texts, the default folder case by case, the
// run check box, and the unattended start.
#include <cstring>
#include <string>

#include "spine/fatal.h"
#include "support/case_name.h"
#include "ui/dialog_harness.h"
#include "ui/ui.h"

namespace {

// The OEM form of a path: what GetModuleFileName answers.
std::string Oem(const std::string& path) {
  std::string oem = path;
  for (char& c : oem)
    if (c == '/') c = '\\';
  return oem;
}

HINSTANCE FakeInstance() {
  static char record;
  return reinterpret_cast<HINSTANCE>(&record);
}

TEST_F(DialogTest, OpensCentredWithItsTexts) {
  UseSelfPath();
  sfx.overwriteAll = 1;
  WmWindowView dialog, intro, overwrite, meter, status, folder;
  RECT rect{};
  steps.push_back([&](HWND active) {
    WmDescribe(active, &dialog);
    GetWindowRect(active, &rect);
    intro = View(active, IDC_INTRO);
    overwrite = View(active, IDC_OVERWRITE);
    meter = View(active, IDC_METER);
    status = View(active, IDC_STATUS_LINE);
    folder = View(active, IDC_FOLDER);
  });
  RunMainDialog();
  ASSERT_EQ(stepsRun, 1u);
  EXPECT_EQ(dialog.text, "Ferrox Self-Extractor [setup]");
  EXPECT_EQ(intro.text,
            "To unzip all files in setup to the specified folder press the Unzip button.");
  EXPECT_TRUE(overwrite.checked);
  EXPECT_FALSE(meter.visible);
  EXPECT_TRUE(status.visible);
  EXPECT_EQ(status.text, "");
  EXPECT_TRUE(folder.focused);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  EXPECT_EQ(sfx.extracting, 0);
  EXPECT_TRUE(seam->messageBoxes.empty());
}

struct FolderCase {
  const char* name;
  std::string configured;   // targetFolder as the start-up left it (OEM form)
  std::string module;       // GetModuleFileName's answer, or "" for the real one
  std::string environment;  // NAME=value strings, NUL-separated
  std::string expected;     // the folder field
};

class DefaultFolderTest : public DialogTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DefaultFolderTest, FillsTheFolderField) {
  FolderCase c = GetParam();
  auto expand = [&](std::string& text) {
    size_t at = text.find("TMPDIR");
    if (at != std::string::npos) text.replace(at, 6, temp.path());
  };
  expand(c.configured);
  expand(c.module);
  expand(c.expected);
  std::strcpy(sfx.targetFolder, c.configured.c_str());
  if (!c.module.empty()) {
    sfx.instance = FakeInstance();
    seam->moduleHandle = [](const char*) { return HMODULE{}; };
    seam->moduleFileName = c.module;
  }
  seam->environment = c.environment + std::string(1, '\0');
  std::string field;
  steps.push_back([&](HWND active) { field = ItemText(active, IDC_FOLDER); });
  RunMainDialog();
  EXPECT_EQ(field, c.expected);
  // The field's text is the folder the Unzip command will read back.
  EXPECT_EQ(std::string(sfx.targetFolder), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultFolderTest,
    ::testing::Values(
        FolderCase{"configured", "\\srv\\setup dir", "", "TEMP=/elsewhere", "/srv/setup dir"},
        FolderCase{"own_folder", ".", Oem("TMPDIR/setup"), "", "TMPDIR"},
        // A program at the top of the tree leaves nothing of "."; TEMP takes over.
        FolderCase{"own_folder_at_root", ".", "\\setup", std::string("TEMP=/t\0", 8), "/t"},
        FolderCase{"temp", "", "", std::string("PATH=/bin\0TEMP=C:\\TMP\0", 23), "C:\\TMP"},
        // Without TEMP no folder is offered: never a shared one below the Windows folder.
        FolderCase{"temp_wrong_case", "", "", "temp=C:\\TMP", ""},
        FolderCase{"temp_empty", "", "", "TEMP=", ""},
        FolderCase{"no_temp", "", "", "PATH=/bin", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RunBoxCase {
  const char* command;
  bool visible;
  const char* label;
  const char* longCommand;  // IDC_LONG_COMMAND
};

class RunCheckBoxTest : public DialogTest, public ::testing::WithParamInterface<RunBoxCase> {};

// A command of up to 10 characters joins the label; a longer one gets its own line.
TEST_P(RunCheckBoxTest, ShowsTheCommand) {
  const RunBoxCase& c = GetParam();
  std::strcpy(sfx.command, c.command);
  WmWindowView box, line;
  steps.push_back([&](HWND active) {
    box = View(active, IDC_RUN);
    line = View(active, IDC_LONG_COMMAND);
  });
  RunMainDialog();
  EXPECT_EQ(box.visible, c.visible);
  EXPECT_EQ(box.checked, c.visible);
  if (c.visible) {
    EXPECT_EQ(box.text, c.label);
  }
  EXPECT_EQ(line.text, c.longCommand);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RunCheckBoxTest,
    ::testing::Values(RunBoxCase{"", false, "", ""},
                      RunBoxCase{"0123456789", true, "When Done Unzipping &Run: 0123456789", ""},
                      RunBoxCase{"0123456789A", true, "When Done Unzipping &Run: ", "0123456789A"}),
    [](const auto& info) {
      return *info.param.command ? "command_" + WordsName(info.param.command) : std::string("no_command");
    });

// Unattended, the Unzip command arrives through the queue once the dialog is up: the
// pass has run, the files are there, and the dialog closes by itself without a box.
TEST_F(DialogTest, UnattendedStartsAfterTheDialogAppears) {
  UseZip({{"a.txt", "alpha"}, {"b/c.txt", "gamma"}});
  sfx.autoMode = 1;
  bool initDone = false;
  // The first pass-time write proves the dialog exists and its init is over.
  onWrite = [&] { initDone = sfx.mainDialog != nullptr && IsWindowVisible(sfx.mainDialog); };
  RunMainDialog();
  EXPECT_TRUE(initDone);
  EXPECT_EQ(stepsRun, 0u) << "the user was never waited for";
  EXPECT_EQ(ReadFile(target() + "/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(target() + "/b/c.txt"), "gamma");
  EXPECT_TRUE(seam->messageBoxes.empty()) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
}

}  // namespace
