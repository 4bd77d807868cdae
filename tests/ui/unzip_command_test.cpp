// The main dialog's commands: Unzip with its report and the command after it, Close,
// Help, About and the archiver button.
#include <cstring>
#include <filesystem>
#include <string>

#include "spine/exit_status.h"
#include "spine/fatal.h"
#include "ui/dialog_harness.h"
#include "ui/ui.h"

namespace {

namespace fs = std::filesystem;

const char kTwoFiles[] = "2 file(s) unzipped successfully";

void Post(HWND dialog, WPARAM id) { PostMessage(dialog, WM_COMMAND, id, 0); }

// An empty folder is refused before anything else happens, and from then on Enter means
// Close.
TEST_F(DialogTest, EmptyFolderIsRefused) {
  UseZip({{"a.txt", "alpha"}});
  WmWindowView unzip, close;
  steps.push_back([&](HWND active) {
    SetDlgItemText(active, IDC_FOLDER, "");
    Post(active, IDOK);
  });
  steps.push_back([&](HWND active) {
    unzip = View(active, IDOK);
    close = View(active, IDCANCEL);
  });
  RunMainDialog();
  ASSERT_EQ(stepsRun, 2u);
  ASSERT_EQ(seam->messageBoxes.size(), 1u);
  EXPECT_EQ(seam->messageBoxes[0].text, "No folder specified.");
  EXPECT_EQ(seam->messageBoxes[0].style, MB_ICONSTOP);
  EXPECT_NE(seam->messageBoxes[0].owner, nullptr);
  EXPECT_TRUE(unzip.enabled);
  EXPECT_FALSE(unzip.isDefault);
  EXPECT_TRUE(close.isDefault);
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_EQ(ExitStatus(), EXIT_FAILED) << "no pass ran";
}

// The stop box counts against the run even when a later pass runs to its end.
TEST_F(DialogTest, StopBoxBeforeASuccessfulPassFailsTheRun) {
  UseZip({{"a.txt", "alpha"}});
  std::string folder;
  steps.push_back([&](HWND active) {
    folder = ItemText(active, IDC_FOLDER);
    SetDlgItemText(active, IDC_FOLDER, "");
    Post(active, IDOK);
  });
  steps.push_back([&](HWND active) {
    SetDlgItemText(active, IDC_FOLDER, folder.c_str());
    Post(active, IDOK);
  });
  RunMainDialog();
  EXPECT_EQ(ReadFile(target() + "/a.txt"), "alpha");
  EXPECT_EQ(sfx.lastPass, PASS_RAN_TO_END);
  EXPECT_EQ(ExitStatus(), EXIT_FAILED);
}

struct PassCase {
  const char* name;
  uint16_t autoMode;
  const char* command;
  UINT execResult;
  bool failFolderChange;
  bool successBox;
  const char* errorBox;  // "" for none
  bool ran;              // WinExec was called
  bool closed;           // the dialog ended by itself
  int exitStatus;        // ExitStatus() afterwards
};

class PassReportTest : public DialogTest, public ::testing::WithParamInterface<PassCase> {};

// After a pass: the count in the status line (and a box unless unattended), then the
// command with the target folder current; the dialog ends after the command or an
// unattended pass, and otherwise stays for another Unzip.
TEST_P(PassReportTest, ReportsAndRunsTheCommand) {
  const PassCase& c = GetParam();
  UseZip({{"a.txt", "alpha"}, {"b/c.txt", "gamma"}});
  sfx.autoMode = c.autoMode;
  std::strcpy(sfx.command, c.command);
  winExecResult = c.execResult;
  if (c.failFolderChange) {
    seam.FailDos(0x3B, 3);
    seam.FailDos(0x713B, 3);
  }
  std::string status;
  bool stayed = false;
  if (!c.autoMode) steps.push_back([&](HWND active) { Post(active, IDOK); });
  steps.push_back([&](HWND active) {
    stayed = true;
    status = ItemText(active, IDC_STATUS_LINE);
  });
  RunMainDialog();

  EXPECT_EQ(ReadFile(target() + "/b/c.txt"), "gamma");
  EXPECT_EQ(!stayed, c.closed);
  if (stayed) {
    EXPECT_EQ(status, kTwoFiles);
  }
  std::vector<std::string> boxes = BoxTexts();
  size_t expectedBoxes = (c.successBox ? 1 : 0) + (*c.errorBox ? 1 : 0);
  ASSERT_EQ(boxes.size(), expectedBoxes) << (boxes.empty() ? "" : boxes[0]);
  if (c.successBox) {
    EXPECT_EQ(boxes[0], kTwoFiles);
  }
  if (*c.errorBox) {
    EXPECT_EQ(boxes.back(), c.errorBox);
  }
  ASSERT_EQ(winExecCalls.size(), c.ran ? 1u : 0u);
  if (c.ran) {
    EXPECT_EQ(winExecCalls[0], c.command);
    EXPECT_EQ(fs::equivalent(winExecFolders[0], target()), true) << winExecFolders[0];
  }
  EXPECT_EQ(ExitStatus(), c.exitStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PassReportTest,
    ::testing::Values(
        PassCase{"waiting_no_command", 0, "", 33, false, true, "", false, false, EXIT_SUCCEEDED},
        PassCase{"waiting_command", 0, "touch ran", 33, false, true, "", true, true,
                 EXIT_STATUS_OF_COMMAND},
        PassCase{"unattended_command", 1, "touch ran", 33, false, false, "", true, true,
                 EXIT_STATUS_OF_COMMAND},
        PassCase{"unattended_no_command", 1, "", 33, false, false, "", false, true,
                 EXIT_SUCCEEDED},
        PassCase{"exec_fails", 1, "touch ran", 2, false, false,
                 "Error 2 running command touch ran", true, true, EXIT_FAILED},
        PassCase{"folder_change_fails", 0, "touch ran", 33, true, true,
                 "Error changing to \"Unzip To\" folder", false, false, EXIT_FAILED},
        PassCase{"folder_change_fails_unattended", 1, "touch ran", 33, true, false,
                 "Error changing to \"Unzip To\" folder", false, true, EXIT_FAILED}),
    [](const auto& info) { return std::string(info.param.name); });

// A second Unzip runs a new pass whose count stands alone.
TEST_F(DialogTest, SecondUnzipCountsAfresh) {
  UseZip({{"a.txt", "alpha"}, {"b/c.txt", "gamma"}});
  std::string status;
  steps.push_back([&](HWND active) { Post(active, IDOK); });
  steps.push_back([&](HWND active) {
    SendDlgItemMessage(active, IDC_OVERWRITE, BM_SETCHECK, 1, 0);  // no questions the second time
    Post(active, IDOK);
  });
  steps.push_back([&](HWND active) { status = ItemText(active, IDC_STATUS_LINE); });
  RunMainDialog();
  ASSERT_EQ(stepsRun, 3u);
  EXPECT_EQ(status, kTwoFiles);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kTwoFiles, kTwoFiles}));
}

struct ClickCase {
  int answer;  // to "Abort unzip operation?"
  bool aborted;
};

class ClickDuringPassTest : public DialogTest, public ::testing::WithParamInterface<ClickCase> {};

// A click on the dialog during a pass asks whether to stop; Yes ends the pass and the
// dialog with "Unzip Aborted", No goes on to the end.
TEST_P(ClickDuringPassTest, AsksWhetherToAbort) {
  const ClickCase& c = GetParam();
  UseZip({{"a.txt", std::string(100000, 'a')}, {"z.txt", "last"}}, "-0");
  bool clicked = false;
  onWrite = [&] {
    if (clicked) return;
    clicked = true;
    PostMessage(GetDlgItem(sfx.mainDialog, IDC_FOLDER), WM_LBUTTONDOWN, 0, 0);
  };
  answer = [&](const MessageBoxCall& call) {
    if (call.text == "Abort unzip operation?") return c.answer;
    return IDOK;
  };
  std::string status;
  steps.push_back([&](HWND active) { Post(active, IDOK); });
  steps.push_back([&](HWND active) { status = ItemText(active, IDC_STATUS_LINE); });
  RunMainDialog();
  std::vector<std::string> boxes = BoxTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0], "Abort unzip operation?");
  EXPECT_EQ(seam->messageBoxes[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(fs::exists(target() + "/z.txt"), !c.aborted);
  if (c.aborted) {
    EXPECT_EQ(stepsRun, 1u) << "the dialog ended";
    EXPECT_EQ(boxes.size(), 1u);
  } else {
    EXPECT_EQ(status, kTwoFiles);
  }
  EXPECT_EQ(ExitStatus(), c.aborted ? EXIT_FAILED : EXIT_SUCCEEDED);
}

INSTANTIATE_TEST_SUITE_P(Answers, ClickDuringPassTest,
                         ::testing::Values(ClickCase{IDYES, true}, ClickCase{IDNO, false}),
                         [](const auto& info) {
                           return std::string(info.param.answer == IDYES ? "answer_yes" : "answer_no");
                         });

TEST_F(DialogTest, HelpAboutAndClose) {
  UseSelfPath();
  steps.push_back([&](HWND active) { Post(active, IDC_HELP); });
  steps.push_back([&](HWND active) { Post(active, IDC_ABOUT); });
  steps.push_back([&](HWND active) { Post(active, IDCANCEL); });
  steps.push_back([&](HWND) { ADD_FAILURE() << "Close did not end the dialog"; });
  RunMainDialog();
  std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].rfind("To unzip all files in setup press the \"Unzip\" button.", 0), 0u)
      << boxes[0];
  EXPECT_EQ(boxes[1].rfind("This self-extracting Zip file was created by", 0), 0u) << boxes[1];
  for (const auto& box : seam->messageBoxes) {
    EXPECT_EQ(box.caption, "Ferrox Self-Extractor");
    EXPECT_EQ(box.style, MB_OK);
  }
}

// A help text for a very long program name is cut to its buffer, not written past it.
TEST_F(DialogTest, HelpForALongNameIsCut) {
  std::string name(250, 'n');
  lstrcpyn(sfx.selfPath, ("/x/" + name).c_str(), PATH_SIZE);
  ShowHelp();
  ASSERT_EQ(seam->messageBoxes.size(), 1u);
  EXPECT_EQ(seam->messageBoxes[0].text.size(), 499u);
}

struct ArchiverCase {
  const char* name;
  bool shift;
  const char* association;  // WIN.INI [extensions] zip=
  UINT execResult;
  const char* program;  // expected start of the WinExec line, or "" for none
  const char* box;      // "21" for the archiver-not-found text, an error text, or ""
  bool closed;
};

class ArchiverTest : public DialogTest, public ::testing::WithParamInterface<ArchiverCase> {};

// The archiver gets our own file; Shift, no association or the archiver's own name give
// the not-found text, and the dialog ends only when something was started.
TEST_P(ArchiverTest, StartsTheAssociatedProgram) {
  const ArchiverCase& c = GetParam();
  UseSelfPath();
  seam->shiftState = c.shift ? static_cast<short>(0x8000) : 0;
  int lookups = 0;
  seam->profile = [&](const char* section, const char* key, char* buffer, int size) {
    ++lookups;
    EXPECT_STREQ(section, "extensions");
    EXPECT_STREQ(key, "zip");
    lstrcpyn(buffer, c.association, size);
    return lstrlen(buffer);
  };
  winExecResult = c.execResult;
  bool stayed = false;
  steps.push_back([&](HWND active) { Post(active, IDC_RUN_ARCHIVER); });
  steps.push_back([&](HWND) { stayed = true; });
  RunMainDialog();

  EXPECT_EQ(lookups, c.shift ? 0 : 1);
  EXPECT_EQ(!stayed, c.closed);
  if (*c.program) {
    ASSERT_EQ(winExecCalls.size(), 1u);
    EXPECT_EQ(winExecCalls[0], std::string(c.program) + " " + temp.file("setup"));
  } else {
    EXPECT_TRUE(winExecCalls.empty());
  }
  std::string expectedBox = c.box;
  if (expectedBox == "21") expectedBox = MessageText(MSG_ARCHIVER_MISSING);
  if (expectedBox.find("PATH") != std::string::npos)
    expectedBox.replace(expectedBox.find("PATH"), 4, temp.file("setup"));
  if (expectedBox.empty()) {
    EXPECT_TRUE(seam->messageBoxes.empty());
  } else {
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{expectedBox});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiverTest,
    ::testing::Values(
        ArchiverCase{"shift", true, "/usr/bin/xarchiver %1", 33, "", "21", false},
        ArchiverCase{"no_association", false, "", 33, "", "21", false},
        ArchiverCase{"with_arguments", false, "/usr/bin/xarchiver --open %1", 33,
                     "/usr/bin/xarchiver", "", true},
        ArchiverCase{"program_only", false, "/usr/bin/xarchiver", 33, "/usr/bin/xarchiver", "",
                     true},
        ArchiverCase{"own_name", false, "/opt/ferrox %1", 33, "", "21", false},
        ArchiverCase{"exec_fails", false, "/usr/bin/xarchiver", 2, "/usr/bin/xarchiver",
                     "Error 2 running command /usr/bin/xarchiver PATH", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An association that fills the buffer leaves no room for our file; the line stays
// inside the buffer.
TEST_F(DialogTest, ArchiverLineIsCutToItsBuffer) {
  UseSelfPath();
  seam->shiftState = 0;
  std::string program = "/" + std::string(250, 'p');
  seam->profile = [&](const char*, const char*, char* buffer, int size) {
    lstrcpyn(buffer, program.c_str(), size);
    return lstrlen(buffer);
  };
  EXPECT_EQ(RunArchiver(), 1);
  ASSERT_EQ(winExecCalls.size(), 1u);
  EXPECT_EQ(winExecCalls[0], (program + " " + temp.file("setup")).substr(0, 261));
}

}  // namespace
